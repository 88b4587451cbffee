#include "runner/runner.h"

namespace runner {

void runRunner(RunnerState&, pc::Pc& pc) { pc.exit(0); }

}  // namespace runner
