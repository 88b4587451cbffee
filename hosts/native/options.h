// Command-line options of the hosts, the same for both programs. They only
// choose how the PC is presented and automated, never what a program does.
#pragma once

#include <optional>
#include <string>

#include "hosts/core/look.h"

#include "platform/files.h"
#include "platform/program.h"

namespace host {

struct HostOptions {
  std::string keysFile;  // --keys: headless, keys from this script
  pc::DriveMap drives;   // --drive X=DIR
  unsigned drivesGiven = 0;  // bit n set when drive n (1 to 4, A to D) came from --drive
  bool home = false;         // --home: the user's route folder is the current drive
  int scale = 0;         // --scale N: window only, 0 = the host's choice
  bool fullscreen = false;
  std::string logFile;     // --log FILE
  std::string recordFile;  // --record FILE.gif
  // --describe [FILE]: the announcements as lines, on standard output or
  // in FILE.
  bool describe = false;
  std::string describeFile;
  bool speak = false;  // --speak: the announcements through the speech service
  // Runs that travel: --save-keys FILE writes the run's keys as a key
  // script; --open LINK takes a share link; --yes replaces a route file of
  // the link's name.
  std::string saveKeysFile;
  std::string openLink;
  bool yes = false;
  // How the picture looks, for this run only (else the kept settings in
  // the window, the adapter's colours and smooth pixels headless).
  std::optional<Monitor> monitor;  // --monitor NAME: the window and recordings
  std::optional<Pixels> pixels;    // --pixels smooth|sharp: the window
  bool help = false;
  bool version = false;
};

// Parses argv; false with a one-line description of the fault.
bool parseHostOptions(int argc, const char* const* argv, HostOptions& options, std::string& error);

std::string usageText(const pc::Program& program);

}  // namespace host
