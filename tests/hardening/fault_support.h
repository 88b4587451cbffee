// Running the builder and the runner where things go wrong: each run in a
// child process of its own, killed when it is not done by a deadline, so a
// hang fails the test instead of stopping it, and a file size limit, a
// mount or a change of user never reaches the test program itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pc.h"

namespace hardening {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file as a child saw it after the program ran.
struct FileSeen {
  std::string name;
  uint64_t size = 0;
  std::string bytes;  // the content, for files up to 4 MB
};

// What a run in a child process left behind.
struct ChildRun {
  bool finished = false;  // false: still running at the deadline, and killed
  bool skipped = false;   // the child could not set up what the test needs
  int exitStatus = -1;    // the program's exit status
  int mode = 0;           // the video mode it ended in
  std::string message;    // its failure message, or why the set-up failed
  std::string screen;     // the 25 text lines it left
  std::string log;        // its event lines ("beep 800 4", "exit 1", ...)
  std::vector<FileSeen> files;  // the drive's directory after the run, by name
};

// Runs `body` in a child process; `body` fills the ChildRun it is given,
// which comes back through a pipe. A child still running at the deadline
// is killed. A child that dies otherwise comes back unfinished too.
ChildRun runInChild(const std::function<void(ChildRun&)>& body, std::chrono::milliseconds deadline = 60s);

// A set-up step run in the child before the program; it returns "" when
// done, or why it cannot be done here (the run is then skipped).
using ChildSetUp = std::function<std::string()>;

// Sees the screen at every wait point of the program (in the child).
using WaitWatcher = std::function<void(const pc::Screen&)>;

// The builder or the runner from a key script, on a zeroed state, with
// every drive at `dir`, in a child process.
ChildRun runBuilder(const std::string& script, const fs::path& dir, const ChildSetUp& setUp = {},
                    std::chrono::milliseconds deadline = 60s, const WaitWatcher& watcher = {});
ChildRun runRunner(const std::string& script, const fs::path& dir, const ChildSetUp& setUp = {},
                   const WaitWatcher& watcher = {}, std::chrono::milliseconds deadline = 60s);

// Starts argv (argv[0] the program's path) in `dir` as a process of its
// own, its output discarded; its process id. The caller waits for it.
pid_t startQuietly(const std::vector<std::string>& argv, const fs::path& dir);

// Every drive, the current one included, at `dir`.
pc::DriveMap drivesAt(const fs::path& dir);

// A fresh, empty directory that every user may enter and write in (a
// program run as another user needs that), under the build tree.
fs::path openDirectory(const std::string& name);

// The names in a directory, sorted.
std::vector<std::string> entries(const fs::path& dir);

void writeFile(const fs::path& path, const std::string& bytes);

// A key repeated `times` times ("<Right>" x 3 is "<Right><Right><Right>").
std::string repeat(const std::string& key, int times);

// The key script of the typical road: a line of 20 cells eastward from the
// top-left cell, train 1 at its third cell, under the layout name `name`.
std::string typicalRoadKeys(const std::string& name);

// Content for an old route file of `records` records, none like a route
// the builder writes.
std::string oldRouteBytes(int records);

// Gives up the root user's power over files in the child: it becomes the
// user "nobody" (when it is root), so permission bits count. "" when done.
std::string dropRoot();

// Makes `dir` the mount point of a file system of its own in the child: a
// memory file system of `kilobytes` (read-only when `readOnly`, after
// `fill` has put its files there). "" when done, else why it cannot be.
std::string mountSmallDisk(const fs::path& dir, int kilobytes, bool readOnly,
                           const std::function<void()>& fill);

// The text the screen shows in the row (0..24), trailing blanks removed.
std::string screenRow(const std::string& screen, int row);

// ---- The built programs, run as a user runs them ---------------------------

// The builder and the runner as built (their command lines).
extern const char* const kBuilderProgram;
extern const char* const kRunnerProgram;

// How a program run as a process of its own ended.
struct ProcessRun {
  bool finished = false;  // it ended by itself before the deadline
  bool skipped = false;   // the set-up could not be done here (message says why)
  int exitStatus = -1;    // its exit status when it exited
  int signal = 0;         // the signal that ended it, 0 when it exited
  std::string errors;     // what it wrote on standard error
  std::string message;    // why the set-up could not be done
};

// Runs argv (argv[0] a program's path) in workDir, with the environment of
// the test plus `environment` ("NAME=value"), standard input from
// /dev/null, and every signal as a user's shell leaves it. setUp runs in the
// child just before the program starts (a limit, a mount, another user),
// before it enters workDir.
ProcessRun runProcess(const std::vector<std::string>& argv, const fs::path& workDir, const ChildSetUp& setUp = {},
                      const std::vector<std::string>& environment = {}, std::chrono::milliseconds deadline = 60s);

// True when the programs are built with AddressSanitizer, which cannot
// start under an address-space limit (ulimit -v).
bool builtWithAddressSanitizer();

// The lines of a text, without their line breaks.
std::vector<std::string> textLines(const std::string& text);

}  // namespace hardening
