#include "builder/builder.h"

namespace builder {

void runBuilder(BuilderState&, pc::Pc& pc) { pc.exit(0); }

}  // namespace builder
