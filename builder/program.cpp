#include "builder/program.h"

#include "builder/builder.h"
#include "builder/view.h"

namespace builder {

namespace {

// The builder's tables, for the whole process.
BuilderState tables;
bool ranBefore = false;

void runOnFreshTables(pc::Pc& pc) { pc::runOnZeroedTables(tables, ranBefore, &runBuilder, pc); }

}  // namespace

const pc::Program kProgram = {"builder", kTitle, &runOnFreshTables};

View liveView() { return viewOf(tables); }

}  // namespace builder
