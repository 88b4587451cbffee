// The main() both native programs share: reads the host options and runs
// the program in a window or headless.
#pragma once

#include <string>
#include <string_view>

#include "hosts/core/announcer.h"
#include "hosts/native/share_link.h"
#include "hosts/window/window.h"
#include "platform/program.h"

namespace host {

// What a program's composition root tells the host for --open: the
// runner's rules for a route file, and the keys that load route file BASE
// from the program's first screen (a key script; null when the program
// only stores the file).
struct SharedRoutes {
  RouteRules rules;
  std::string (*keysToLoad)(std::string_view base) = nullptr;
};

// A null windowModule loads the window module when a window is to open
// (see runWindow). facts: the program's facts for the announcements
// (--describe, --speak); null says the screen's words alone. routeName
// (may be null) gives the name of the route on display, from the
// program's view, for the names of saved pictures.
using RouteNameOf = const char* (*)();
int hostMain(int argc, const char* const* argv, const pc::Program& program,
             TraxelWindowInterfaceOf windowModule = nullptr, FactsOf facts = nullptr, RouteNameOf routeName = nullptr);
// The same, for a program that opens share links (--open).
int hostMain(int argc, const char* const* argv, const pc::Program& program, const SharedRoutes& shared,
             TraxelWindowInterfaceOf windowModule = nullptr, FactsOf facts = nullptr, RouteNameOf routeName = nullptr);

}  // namespace host
