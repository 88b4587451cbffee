/*
 * Reads the runner's state and copies it into a flat View, changing nothing. viewOf fills in the
 * phase, drive and name first, then, only while trains run, asks the car and railway queries about
 * each train and each label. Headings decide both a switch's direction and its side.
 */
#include "runner/view.h"

#include "runner/cars.h"
#include "runner/railway/railway.h"

namespace runner {

namespace {

TrainView trainViewOf(const RunnerState& s, int train) {
  const CarRef leadCar = kLeadCar[train];
  const CarEntry& lead = s.cars[leadCar];
  TrainView v{TrainState::absent, static_cast<int8_t>(lead.speed)};
  // x 0 marks an absent train, so no track is looked up and the speed is reported as 0.
  if (lead.x == 0) return {TrainState::absent, 0};
  if (lead.speed == 0) {
    // A standing train still reports a damaged route; held track or a dead end ahead counts as
    // stopped.
    v.state = trainAhead(s, leadCar) == TrainAhead::offRoute ? TrainState::offRoute : TrainState::stopped;
    return v;
  }
  switch (trainAhead(s, leadCar)) {
    case TrainAhead::clear: v.state = TrainState::runs; break;
    case TrainAhead::held: v.state = TrainState::waits; break;
    case TrainAhead::deadEnd: v.state = TrainState::deadEnd; break;
    case TrainAhead::offRoute: v.state = TrainState::offRoute; break;
  }
  return v;
}

// Left or right: the way of `set` against the other route's heading,
// clockwise being to the right on a screen whose y grows downward.
SwitchSide sideOf(int set, int other) {
  if (set == 0 || other == 0) return SwitchSide::straight;
  // Adding 8 keeps the remainder from going negative: set 1 against other 8 gives 1, a right turn;
  // the reverse gives 7, left.
  const int turn = (set - other + 8) % 8;
  if (turn >= 1 && turn <= 3) return SwitchSide::right;
  if (turn >= 5) return SwitchSide::left;
  return SwitchSide::straight;
}

SwitchView switchViewOf(const RunnerState& s, const TrackEnd& end) {
  const int main = headingOf(s, end.link);
  const int branch = headingOf(s, end.branch);
  const bool thrown = end.thrown != 0;
  const int set = thrown ? branch : main;
  return {end.label,
          switchKeyOfLabel(end.label),
          end.x,
          end.y,
          thrown,
          static_cast<uint8_t>(set),
          sideOf(set, thrown ? main : branch)};
}

}  // namespace

View viewOf(const RunnerState& s) {
  View v{};
  v.phase = s.phase;
  v.drive = s.routeName.drive;
  int length = static_cast<int>(sizeof s.routeName.name);
  while (length > 0 && s.routeName.name[length - 1] == ' ') --length;
  // v is zeroed and routeName has nine places, so a full eight-letter name still ends in 0.
  for (int i = 0; i < length; ++i) v.routeName[i] = s.routeName.name[i];
  if (s.phase != Phase::running) return v;

  for (int train = 1; train <= kTrains; ++train) v.trains[train] = trainViewOf(s, train);
  // The switches the label keys act on, one a label.
  for (int slot = 0; slot < kSwitchSlots; ++slot) {
    const EndRef end = switchOfLabel(s, static_cast<uint8_t>(kFirstLabel + slot));
    // A label without a switch is skipped, so the views stay packed.
    if (end != kNoEnd) v.switches[v.switchCount++] = switchViewOf(s, endAt(s, end));
  }
  return v;
}

}  // namespace runner
