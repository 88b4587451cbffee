#include "platform/hosts/host_main.h"

#include <cstdio>

#include "platform/hosts/headless.h"
#include "platform/hosts/options.h"
#include "platform/hosts/session.h"
#include "platform/hosts/stop_signals.h"
#include "platform/hosts/window.h"

namespace host {

int hostMain(int argc, const char* const* argv, const pc::Program& program, WindowOpener openWindow) {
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
  StopSignals::catchThem();
  Session session(options, program);
  if (!options.keysFile.empty()) return runHeadless(session);
  // Before the window's libraries start threads of their own, so that they
  // leave the stop signals to the one thread that takes them.
  StopSignals::takeOnAThread();
  return runWindow(session, openWindow);
}

}  // namespace host
