#include "platform/hosts/host_main.h"
#include "runner/runner.h"

namespace {

runner::RunnerState state;  // the runner's tables, zeroed at start

void run(pc::Pc& pc) {
  state = runner::RunnerState{};
  runner::runRunner(state, pc);
}

}  // namespace

int main(int argc, char** argv) {
  return host::hostMain(argc, argv, {"runner", "TRAXEL Railroad", &run});
}
