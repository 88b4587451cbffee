#include "runner/program.h"

#include "runner/runner.h"

namespace runner {

namespace {

RunnerState state;  // the runner's tables, for the whole run

void run(pc::Pc& pc) {
  state = RunnerState{};
  runRunner(state, pc);
}

}  // namespace

const pc::Program kProgram = {"runner", "TRAXEL Railroad", &run};

}  // namespace runner
