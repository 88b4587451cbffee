#include "builder/program.h"

#include "builder/builder.h"

namespace builder {

const pc::Program kProgram = {"builder", "TRAXEL Railroad Route Builder", &pc::runOnZeroedState<BuilderState, runBuilder>};

}  // namespace builder
