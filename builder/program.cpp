#include "builder/program.h"

#include "builder/builder.h"

namespace builder {

const pc::Program kProgram = {"builder", kTitle, &pc::runOnZeroedState<BuilderState, runBuilder>};

}  // namespace builder
