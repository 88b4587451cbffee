#include "runner/program.h"

#include "runner/runner.h"
#include "runner/view.h"

namespace runner {

namespace {

// The runner's tables, for the whole process.
RunnerState tables;
bool ranBefore = false;

void runOnFreshTables(pc::Pc& pc) { pc::runOnZeroedTables(tables, ranBefore, &runRunner, pc); }

}  // namespace

const pc::Program kProgram = {"runner", kTitle, &runOnFreshTables};

View liveView() { return viewOf(tables); }

}  // namespace runner
