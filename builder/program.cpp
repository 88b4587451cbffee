#include "builder/program.h"

#include "builder/builder.h"

namespace builder {

namespace {

BuilderState state;  // the builder's tables, for the whole run

void run(pc::Pc& pc) {
  state = BuilderState{};
  runBuilder(state, pc);
}

}  // namespace

const pc::Program kProgram = {"builder", "TRAXEL Railroad Route Builder", &run};

}  // namespace builder
