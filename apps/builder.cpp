// The builder program: the builder on the native hosts. A share link's
// route file (--open) is checked by the runner's rules and stored.
#include "apps/builder_facts.h"
#include "builder/program.h"
#include "builder/view.h"
#include "common/route_check.h"
#include "hosts/native/host_main.h"

namespace {

// The layout being made, from the builder's view: a saved picture's name
// says it.
const char* layoutOnDisplay() {
  static builder::View view;
  view = builder::liveView();
  return view.layoutName;
}

}  // namespace

int main(int argc, char** argv) {
  const host::SharedRoutes shared{{traxel::kLargestRouteBytes, &traxel::routeFileFault}, nullptr};
  return host::hostMain(argc, argv, builder::kProgram, shared, nullptr, &builder::liveFacts, &layoutOnDisplay);
}
