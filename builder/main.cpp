// The builder program: the builder on the native hosts.
#include "builder/program.h"
#include "builder/view.h"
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

int main(int argc, char** argv) { return host::hostMain(argc, argv, builder::kProgram, nullptr, &layoutOnDisplay); }
