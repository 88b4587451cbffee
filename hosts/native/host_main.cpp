#include "hosts/native/host_main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "hosts/headless/headless.h"
#include "hosts/native/home.h"
#include "hosts/native/options.h"
#include "hosts/native/session.h"
#include "hosts/native/stop_signals.h"
#include "hosts/window/window.h"

namespace host {

namespace {

// --home: the user's route folder, made and given the demo routes, becomes
// the current drive and every drive letter the options left unmapped, so
// that a drive key in the runner's catalogue shows the same files.
bool useHomeRouteFolder(const char* argv0, HostOptions& options, std::string& fault) {
  const std::string folder = homeRouteFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder.empty()) {
    fault = "--home needs HOME (or XDG_DATA_HOME) set to an absolute path";
    return false;
  }
  if (!prepareHomeRouteFolder(folder, demoRouteFolder(executablePath(argv0)), fault)) return false;
  for (size_t drive = 0; drive < options.drives.directory.size(); ++drive) {
    if ((options.drivesGiven & (1u << drive)) == 0) options.drives.directory[drive] = folder;
  }
  return true;
}

int runHost(int argc, const char* const* argv, const pc::Program& program, TraxelWindowInterfaceOf windowModule,
            const char* (*routeName)()) {
  HostOptions options;
  std::string fault;
  if (!parseHostOptions(argc, argv, options, fault)) {
    std::fprintf(stderr, "%s: %s\n", program.name, fault.c_str());
    return pc::kExitHostFault;
  }
  if (options.help) {
    std::fputs(usageText(program).c_str(), stdout);
    return pc::kExitNormal;
  }
  if (options.version) {
    std::printf("%s %s\n", program.name, TRAXEL_VERSION);
    return pc::kExitNormal;
  }
  if (options.home && !useHomeRouteFolder(argv[0], options, fault)) {
    std::fprintf(stderr, "%s: %s\n", program.name, fault.c_str());
    return pc::kExitHostFault;
  }
  StopSignals::catchThem();
  Session session(options, program);
  session.setRouteName(routeName);
  if (!options.keysFile.empty()) return runHeadless(session);
  // Before the window's libraries start threads of their own, so that they
  // leave the stop signals to the one thread that takes them.
  StopSignals::takeOnAThread();
  return runWindow(session, windowModule);
}

}  // namespace

int hostMain(int argc, const char* const* argv, const pc::Program& program, TraxelWindowInterfaceOf windowModule,
             const char* (*routeName)()) {
  // A file-size limit (ulimit -f) shows as a write that fails (EFBIG),
  // which the file services report as a full disk, and the log and the
  // recording as a file that cannot be written, instead of a signal that
  // ends the program with a file half made.
  std::signal(SIGXFSZ, SIG_IGN);
  // Nothing the host's limits cause ends the program by an exception.
  try {
    return runHost(argc, argv, program, windowModule, routeName);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program.name);
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "%s: %s\n", program.name, fault.what());
  }
  return pc::kExitHostFault;
}

}  // namespace host
