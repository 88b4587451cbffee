/*
 * Runs the builder, the runner or any other body in a forked child under a deadline, so that a
 * crash, a hang, a dropped privilege or a mounted disk stays out of the test process. In-process
 * runs go through runProgram and runInChild, which send a ChildRun back as text over a pipe;
 * runProcess starts a real executable and collects its error output and how it ended. Set-up
 * functions such as dropRoot and mountSmallDisk run in the child before the program and return an
 * empty string or the reason to skip.
 */
#include "fault_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "builder/builder.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/snapshot.h"
#include "runner/runner.h"
#include "support/test_host.h"

namespace hardening {

namespace {

// Files above 4 MiB are reported with their size but with empty bytes, which bounds what goes
// through the pipe.
constexpr uint64_t kLargestFileSeen = 4u << 20;

// ---- Passing a ChildRun through a pipe: numbers on lines, texts by length.

void putNumber(std::string& out, long long n) { out += std::to_string(n) + "\n"; }
// The length comes first so that the text may hold newlines itself: "a\nb" is sent as 3, a
// newline, then those three characters.
void putText(std::string& out, const std::string& text) {
  putNumber(out, static_cast<long long>(text.size()));
  out += text;
}

// The order of fields must match decode exactly, as nothing in the stream names them. The finished
// flag is not sent, because only the parent can tell whether the child got to its end.
std::string encode(const ChildRun& run) {
  std::string out;
  putNumber(out, run.skipped);
  putNumber(out, run.exitStatus);
  putNumber(out, run.mode);
  putText(out, run.message);
  putText(out, run.screen);
  putText(out, run.log);
  putNumber(out, static_cast<long long>(run.files.size()));
  for (const FileSeen& f : run.files) {
    putText(out, f.name);
    putNumber(out, static_cast<long long>(f.size));
    putText(out, f.bytes);
  }
  return out;
}

// Reads back what encode wrote. The first failure clears ok_ for good, so a caller may read
// several fields and check once at the end. It keeps a reference, so the input must outlive it.
class Decoder {
 public:
  explicit Decoder(const std::string& in) : in_(in) {}
  long long number() {
    const size_t end = in_.find('\n', at_);
    if (end == std::string::npos) {
      ok_ = false;
      return 0;
    }
    const long long n = std::atoll(in_.substr(at_, end - at_).c_str());
    at_ = end + 1;
    return n;
  }
  std::string text() {
    const auto size = static_cast<size_t>(number());
    if (!ok_ || at_ + size > in_.size()) {
      ok_ = false;
      return {};
    }
    std::string t = in_.substr(at_, size);
    at_ += size;
    return t;
  }
  bool ok() const { return ok_; }

 private:
  const std::string& in_;
  size_t at_ = 0;
  bool ok_ = true;
};

bool decode(const std::string& in, ChildRun& run) {
  Decoder d(in);
  run.skipped = d.number() != 0;
  run.exitStatus = static_cast<int>(d.number());
  run.mode = static_cast<int>(d.number());
  run.message = d.text();
  run.screen = d.text();
  run.log = d.text();
  const long long files = d.number();
  // Checking ok() on each round stops the loop when the data is cut short, whatever count was
  // read.
  for (long long i = 0; d.ok() && i < files; ++i) {
    FileSeen f;
    f.name = d.text();
    f.size = static_cast<uint64_t>(d.number());
    f.bytes = d.text();
    run.files.push_back(f);
  }
  return d.ok();
}

// A pipe may take only part of the data at a time, hence the loop. On an error it gives up
// silently; the parent then notices that the data is incomplete.
void writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Sorted by name because a directory iterator promises no order. Entries that are not regular
// files are listed with size 0 and no bytes, and a directory that cannot be read gives an empty
// list.
std::vector<FileSeen> filesIn(const fs::path& dir) {
  std::vector<FileSeen> files;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    FileSeen f;
    f.name = it->path().filename().string();
    std::error_code sizeError;
    f.size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
    if (it->is_regular_file(sizeError) && f.size <= kLargestFileSeen) f.bytes = testing_support::readFile(it->path());
    files.push_back(f);
  }
  std::sort(files.begin(), files.end(), [](const FileSeen& a, const FileSeen& b) { return a.name < b.name; });
  return files;
}

// Adapts a plain function to the host's observer interface. It holds a reference, so the function
// must live as long as the run.
class Watching : public host::ScreenObserver {
 public:
  explicit Watching(const WaitWatcher& watcher) : watcher_(watcher) {}
  void atWaitPoint(const pc::Screen& screen, uint64_t) override { watcher_(screen); }

 private:
  const WaitWatcher& watcher_;
};

template <typename Entry>
ChildRun runProgram(const std::string& script, const fs::path& dir, const ChildSetUp& setUp,
                    const WaitWatcher& watcher, std::chrono::milliseconds deadline, Entry entry) {
  return runInChild(
      [&](ChildRun& run) {
        // Set-up comes before the machine exists, so the program meets its limits from the first
        // file access on. A reason returned here marks the run as skipped and the program is not
        // started.
        if (setUp) {
          const std::string why = setUp();
          if (!why.empty()) {
            run.skipped = true;
            run.message = why;
            return;
          }
        }
        testing_support::ScriptedPc machine(script, drivesAt(dir));
        Watching watching(watcher);
        // An empty std::function throws when called, so no observer is set without a watcher.
        if (watcher) machine.host().setObserver(&watching);
        run.exitStatus = machine.runWith(entry);
        run.mode = machine.screen().mode();
        run.message = machine.pc().exitMessage();
        run.screen = host::screenText(machine.screen());
        run.log = machine.log();
        // Listed in the child, since a disk mounted by the set-up exists only in the child's mount
        // namespace.
        run.files = filesIn(dir);
      },
      deadline);
}

// Opens without O_CREAT and writes in one call: the kernel takes a user namespace's id map only as
// a single write.
bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

fs::path& scratchRoot() {
  static fs::path root;
  return root;
}

// Runs at normal exit only. Forked children leave through _exit, which skips exit handlers, so
// they do not delete the folder while the parent still uses it.
void removeScratchRoot() {
  std::error_code ignored;
  if (!scratchRoot().empty()) fs::remove_all(scratchRoot(), ignored);
}

}  // namespace

// The result counts as finished only if the pipe reached its end before the deadline, the child
// exited with 0 and its data decoded completely. In other cases finished is not set, and fields
// may be partly filled.
ChildRun runInChild(const std::function<void(ChildRun&)>& body, std::chrono::milliseconds deadline) {
  ChildRun result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  // Output still buffered at the fork would be copied into the child and printed twice, as the
  // child flushes too.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return result;
  }
  if (pid == 0) {
    ::close(pipeFds[0]);
    ChildRun run;
    body(run);
    writeAll(pipeFds[1], encode(run));
    ::close(pipeFds[1]);
    std::fflush(nullptr);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string data;
  bool ended = false;
  const auto until = std::chrono::steady_clock::now() + deadline;
  // The pipe is drained before waiting for the child: a pipe holds a limited amount, and a child
  // with a long log would block in write while the parent blocked in waitpid.
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    // Waits at most a second at a time, which also keeps the value within int for a long deadline.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file, which comes only once no write end is open; that is why the parent
    // closed its own copy after the fork.
    if (n <= 0) {
      ended = true;
    } else {
      data.append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(pipeFds[0]);
  // Without the kill, the waitpid below could block for as long as a hung child runs.
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && decode(data, result)) result.finished = true;
  return result;
}

// The deadline comes before the watcher here, but after it in runRunner.
ChildRun runBuilder(const std::string& script, const fs::path& dir, const ChildSetUp& setUp,
                    std::chrono::milliseconds deadline, const WaitWatcher& watcher) {
  return runProgram(script, dir, setUp, watcher, deadline, [](pc::Pc& pc) {
    auto state = std::make_unique<builder::BuilderState>();
    builder::runBuilder(*state, pc);
  });
}

ChildRun runRunner(const std::string& script, const fs::path& dir, const ChildSetUp& setUp,
                   const WaitWatcher& watcher, std::chrono::milliseconds deadline) {
  return runProgram(script, dir, setUp, watcher, deadline, [](pc::Pc& pc) {
    auto state = std::make_unique<runner::RunnerState>();
    runner::runRunner(*state, pc);
  });
}

// Returns at once with the child's id, or -1 if the fork failed; the caller has to wait for it.
// Exit status 126 means the folder could not be entered and 127 that the program could not be
// started. A relative program path is resolved from dir, because execv runs after chdir.
pid_t startQuietly(const std::vector<std::string>& argv, const fs::path& dir) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Every drive letter leads to the same folder.
pc::DriveMap drivesAt(const fs::path& dir) {
  pc::DriveMap drives;
  drives.directory.fill(dir.string());
  return drives;
}

fs::path openDirectory(const std::string& name) {
  // Under the system's temporary directory, which every user may enter,
  // in a folder of this test program's own that goes when it ends.
  if (scratchRoot().empty()) {
    scratchRoot() = fs::temp_directory_path() / ("traxel-hardening-" + std::to_string(::getpid()));
    // Registered after the static path was constructed, so the handler runs before that path is
    // destroyed.
    std::atexit(removeScratchRoot);
  }
  const fs::path dir = scratchRoot() / name;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  // The umask cuts down the modes of new folders, so they are set explicitly afterwards. Mode 0777
  // lets a child that has become nobody write here.
  fs::create_directories(dir);
  ::chmod(scratchRoot().c_str(), 0755);
  ::chmod(dir.c_str(), 0777);
  return dir;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// Keys for a whole session: 19 moves with the pen down give a line of 20 cells, then train 1 is
// placed with the cursor on the third cell and the last ":" writes the route.
std::string typicalRoadKeys(const std::string& name) {
  return "<Space>" + name + "<Enter>D" + repeat("<Right>", 19) + ":<Right><Right>1:";
}

// Each 28-byte record repeats one byte from 0x80 to 0xBF, so neighbouring records differ: record 0
// is all 0x80, record 63 all 0xBF, and record 64 starts again at 0x80.
std::string oldRouteBytes(int records) {
  std::string bytes;
  for (int r = 0; r < records; ++r) bytes.append(28, static_cast<char>(0x80 + r % 64));
  return bytes;
}

// Does nothing when not root. It cannot be undone, so it belongs in a child's set-up.
std::string dropRoot() {
  if (::geteuid() != 0) return "";
  constexpr uid_t kNobody = 65534;
  // The user id goes last, because once it is changed the process may no longer change its groups.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    return std::string("cannot become the user nobody: ") + std::strerror(errno);
  }
  return ::geteuid() == kNobody ? "" : "still root after setuid";
}

std::string mountSmallDisk(const fs::path& dir, int kilobytes, bool readOnly, const std::function<void()>& fill) {
  // A mount namespace of the child's own, so that nothing it mounts is seen
  // outside it; without the power to make one, a user namespace gives it.
  if (::unshare(CLONE_NEWNS) != 0) {
    // Read before unshare: in a new user namespace without a map, these calls return the overflow
    // id instead.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return std::string("no mount namespace can be made here: ") + std::strerror(errno);
    }
    // An unprivileged process may write gid_map only after setgroups has been denied.
    writeText("/proc/self/setgroups", "deny");
    // Maps a single id, root inside to the present user outside: user 1000 gives "0 1000 1". Being
    // root inside is what permits the mounts below.
    if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "cannot map the user into a user namespace";
    }
  }
  // A new namespace can still pass mount events back to the one it was copied from, so propagation
  // is cut for the whole tree first.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("cannot keep mounts private: ") + std::strerror(errno);
  }
  const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
  if (::mount("traxel", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("cannot mount a memory file system: ") + std::strerror(errno);
  }
  // Filled after the mount, which would hide files written earlier, and before the remount, which
  // would refuse them.
  if (fill) fill();
  if (readOnly && ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return std::string("cannot make the file system read-only: ") + std::strerror(errno);
  }
  return "";
}

// Rows count from 0; a row past the end gives an empty string.
std::string screenRow(const std::string& screen, int row) {
  std::istringstream lines(screen);
  std::string line;
  for (int r = 0; std::getline(lines, line); ++r) {
    if (r == row) return line;
  }
  return "";
}

const char* const kBuilderProgram = TRAXEL_BUILDER;
const char* const kRunnerProgram = TRAXEL_RUNNER;

// Runs a real executable, keeping its error output and discarding its standard output. If the
// set-up, the folder or the start itself fails, the run is marked as skipped with the reason in
// message.
ProcessRun runProcess(const std::vector<std::string>& argv, const fs::path& workDir, const ChildSetUp& setUp,
                      const std::vector<std::string>& environment, std::chrono::milliseconds deadline) {
  ProcessRun run;
  int errorPipe[2];
  int setUpPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return run;
  // Carries only reasons for not starting. Close-on-exec shuts the write end when execv succeeds,
  // so a single byte read from it proves that the program never ran.
  if (::pipe2(setUpPipe, O_CLOEXEC) != 0) {
    ::close(errorPipe[0]);
    ::close(errorPipe[1]);
    return run;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The dispositions a shell gives a program it starts.
    for (int number : {SIGXFSZ, SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::string why;
    if (setUp) why = setUp();
    // Entered after the set-up, which may have mounted a disk there.
    if (why.empty() && ::chdir(workDir.c_str()) != 0) why = "cannot enter " + workDir.string();
    if (!why.empty()) {
      writeAll(setUpPipe[1], why);
      ::_exit(125);
    }
    // Copies made by dup2 do not inherit close-on-exec, so descriptors 0, 1 and 2 stay open in the
    // new program.
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(errorPipe[1], 2);
    // putenv keeps the pointer rather than a copy; the strings belong to the caller's vector,
    // which is still there at execv.
    for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // Reached only when execv fails, as it does not return on success.
    writeAll(setUpPipe[1], "cannot start " + argv[0]);
    ::_exit(125);
  }
  ::close(errorPipe[1]);
  ::close(setUpPipe[1]);
  if (pid < 0) {
    ::close(errorPipe[0]);
    ::close(setUpPipe[0]);
    return run;
  }
  bool ended = false;
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{errorPipe[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(errorPipe[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
    } else {
      run.errors.append(chunk, static_cast<size_t>(n));
    }
  }
  ::close(errorPipe[0]);
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  char why[4096];
  // The child is gone and the parent's write end is closed, so this read returns at once, with
  // zero bytes if the program started.
  const ssize_t got = ::read(setUpPipe[0], why, sizeof why);
  ::close(setUpPipe[0]);
  if (got > 0) {
    run.skipped = true;
    run.message.assign(why, static_cast<size_t>(got));
    return run;
  }
  // Finished means only that error output ended before the deadline; a crash counts too and shows
  // in signal. A program killed at the deadline has finished false and signal SIGKILL.
  run.finished = ended;
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  // GCC announces the sanitizer with this macro, Clang through __has_feature. The latter is tested
  // in a nested #if because a preprocessor that lacks it could not parse the call.
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// A final newline adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace hardening
