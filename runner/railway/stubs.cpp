// Placeholders until the railway lands: nothing is drawn and no train moves.
#include "runner/railway/railway.h"

namespace runner {

int headingOf(const RunnerState&, EndRef) { return 1; }
void drawTrackNode(RunnerState&, pc::Pc&, int) {}
void clearSwitchRegistry(RunnerState& s) {
  for (SwitchSlot& slot : s.switches) slot = SwitchSlot{};
}
void drawSwitch(RunnerState&, pc::Pc&, EndRef) {}
void throwSwitch(RunnerState&, pc::Pc&, uint8_t) {}
void stepTrain(RunnerState&, pc::Pc&, CarRef) {}
void handleKey(RunnerState&, pc::Pc&, uint8_t, uint8_t) {}
void drawStatusLine(RunnerState&, pc::Pc&) {}

}  // namespace runner
