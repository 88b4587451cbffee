// The runner program: the runner on the native hosts.
#include "hosts/native/host_main.h"
#include "runner/program.h"
#include "runner/view.h"

namespace {

// The route on display, from the runner's view: a saved picture's name
// says it.
const char* routeOnDisplay() {
  static runner::View view;
  view = runner::liveView();
  return view.routeName;
}

}  // namespace

int main(int argc, char** argv) { return host::hostMain(argc, argv, runner::kProgram, nullptr, &routeOnDisplay); }
