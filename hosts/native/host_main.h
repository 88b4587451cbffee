// The main() both native programs share: reads the host options and runs
// the program in a window or headless.
#pragma once

#include "hosts/window/window.h"
#include "platform/program.h"

namespace host {

// A null windowModule loads the window module when a window is to open
// (see runWindow). routeName (may be null) gives the name of the route on
// display, from the program's view, for the names of saved pictures.
int hostMain(int argc, const char* const* argv, const pc::Program& program,
             TraxelWindowInterfaceOf windowModule = nullptr, const char* (*routeName)() = nullptr);

}  // namespace host
