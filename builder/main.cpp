#include "builder/builder.h"
#include "platform/hosts/host_main.h"

namespace {

builder::BuilderState state;  // the builder's tables, zeroed at start

void run(pc::Pc& pc) {
  state = builder::BuilderState{};
  builder::runBuilder(state, pc);
}

}  // namespace

int main(int argc, char** argv) {
  return host::hostMain(argc, argv, {"builder", "TRAXEL Railroad Route Builder", &run});
}
