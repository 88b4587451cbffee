// Placeholders until track laying lands; they leave the state as it is.
#include "builder/laying/laying.h"

namespace builder {

void crossingPass(BuilderState&) {}
void junctionPass(BuilderState&) {}
void straighteningPass(BuilderState&) {}
void tracingPass(BuilderState&) {}
void drawingStep(BuilderState&, pc::Pc& pc) { pc.screen().setMode(6); }
void linkingPass(BuilderState&) {}
void switchPass(BuilderState&) {}
void attachCars(BuilderState&, pc::Pc&) {}
void writeRouteFile(BuilderState&, pc::Pc&) {}

}  // namespace builder
