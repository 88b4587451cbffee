#include "runner/program.h"

#include "runner/runner.h"

namespace runner {

const pc::Program kProgram = {"runner", kTitle, &pc::runOnZeroedState<RunnerState, runRunner>};

}  // namespace runner
