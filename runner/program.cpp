#include "runner/program.h"

#include "runner/runner.h"

namespace runner {

const pc::Program kProgram = {"runner", "TRAXEL Railroad", &pc::runOnZeroedState<RunnerState, runRunner>};

}  // namespace runner
