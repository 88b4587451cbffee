// Where no window host is built: the programs run headless only.
#include "platform/hosts/session.h"
#include "platform/hosts/window.h"

namespace host {

int runWindowWatched(Session& session, FrameWatcher*) {
  session.report("no display host is built; run headless with --keys FILE");
  return pc::kExitHostFault;
}

int runWindow(Session& session) { return runWindowWatched(session, nullptr); }

}  // namespace host
