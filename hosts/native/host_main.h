// The main() both native programs share: reads the host options and runs
// the program in a window or headless.
#pragma once

#include "hosts/core/announcer.h"
#include "hosts/window/window.h"
#include "platform/program.h"

namespace host {

// A null windowModule loads the window module when a window is to open
// (see runWindow). facts: the program's facts for the announcements
// (--describe, --speak); null says the screen's words alone.
int hostMain(int argc, const char* const* argv, const pc::Program& program,
             TraxelWindowInterfaceOf windowModule = nullptr, FactsOf facts = nullptr);

}  // namespace host
