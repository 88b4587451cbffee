// Command-line options of the hosts, the same for both programs. They only
// choose how the PC is presented and automated, never what a program does.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/pc.h"

namespace host {

struct HostOptions {
  std::string keysFile;  // --keys: headless, keys from this script
  pc::DriveMap drives;   // --drive X=DIR
  int scale = 0;         // --scale N: window only, 0 = the host's choice
  bool fullscreen = false;
  std::string logFile;     // --log FILE
  std::string recordFile;  // --record FILE.gif
  bool help = false;
  bool version = false;
};

// A program as the hosts run it.
struct ProgramInfo {
  const char* name;   // "builder" or "runner"
  const char* title;  // the window title
  void (*entry)(pc::Pc& pc);
};

// Parses argv; returns an empty string, or a one-line description of the fault.
std::string parseHostOptions(int argc, const char* const* argv, HostOptions& options);

std::string usageText(const ProgramInfo& program);

}  // namespace host
