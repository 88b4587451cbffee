// The runner program: the runner on the native hosts. A share link's route
// file (--open) is checked by the runner's own rules and loaded from the
// menu as a person loads one: R, its name, Enter.
#include <string>
#include <string_view>

#include "apps/runner_facts.h"
#include "common/route_check.h"
#include "hosts/native/host_main.h"
#include "runner/program.h"
#include "runner/view.h"

namespace {

std::string keysToLoad(std::string_view base) { return "R" + std::string(base) + "<Enter>"; }

// The route on display, from the runner's view: a saved picture's name
// says it.
const char* routeOnDisplay() {
  static runner::View view;
  view = runner::liveView();
  return view.routeName;
}

}  // namespace

int main(int argc, char** argv) {
  const host::SharedRoutes shared{{traxel::kLargestRouteBytes, &traxel::routeFileFault}, &keysToLoad};
  return host::hostMain(argc, argv, runner::kProgram, shared, nullptr, &runner::liveFacts, &routeOnDisplay);
}
