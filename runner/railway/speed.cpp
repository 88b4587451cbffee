// Speed control: function keys set each train's speed and sense of travel,
// character keys throw switches, and the status line shows the speeds.
#include "runner/railway/railway.h"

#include <string_view>

#include "runner/cars.h"
#include "runner/shell/write_text.h"

namespace runner {

namespace {

constexpr int kStatusRow = 24;
constexpr int kFieldColumns = 11;
constexpr int kTopSpeed = 3;
constexpr int kSlower = 10;  // speed codes above this make a train slower

// The speed key table: scan code to speed code. 1..5 make train 1..5 one
// step faster, 11..15 one step slower. Shift-F6..F10, Ctrl-F1..F10 and
// Alt-F1..F10 carry codes for trains 6..29, which do not exist; such keys
// change no speed.
constexpr uint8_t speedCodeOf(uint8_t scan) {
  constexpr auto fn = [](int n) { return pc::functionKey(n).scan; };
  switch (scan) {
    case fn(1): return 1;
    case fn(2): return 11;
    case fn(3): return 2;
    case fn(4): return 12;
    case fn(5): return 3;
    case fn(6): return 13;
    case fn(7): return 4;
    case fn(8): return 14;
    case fn(9): return 5;
    case fn(10): return 15;
    default: break;
  }
  // Shift-F1 .. Alt-F9 carry on in sequence from 11; Alt-F10 has 30.
  if (scan >= pc::scan::shiftF1 && scan < pc::scan::altF10) return static_cast<uint8_t>(scan - pc::scan::shiftF1 + 11);
  if (scan == pc::scan::altF10) return 30;
  return 0;
}

// Every car of the train turns round: it heads for the other end of the
// node it is on. A car without an end keeps none.
void reverseTrain(RunnerState& s, CarRef lead) {
  CarRef k = lead;
  for (int count = 0; count < kCars && k >= 1 && k <= kCars; ++count) {
    CarEntry& car = s.cars[k];
    if (car.targetEnd != kNoEnd) car.targetEnd = partnerOf(car.targetEnd);
    k = car.nextCar;
  }
}

void changeSpeed(RunnerState& s, uint8_t scan) {
  const int code = speedCodeOf(scan);
  if (code == 0) return;
  const int d = code > kSlower ? -1 : +1;
  const int train = code > kSlower ? code - kSlower : code;
  if (train < 1 || train > kTrains) return;
  CarEntry& lead = s.cars[kLeadCar[train]];
  // A train that is not on screen keeps its speed: it has no ends to turn.
  if (lead.x == 0) return;

  if (lead.speed != 0) {
    if ((d > 0 && lead.speed >= kTopSpeed) || (d < 0 && lead.speed <= -kTopSpeed)) return;
    lead.lastSpeed = lead.speed;
    lead.speed = static_cast<int16_t>(lead.speed + d);
    return;
  }
  // From standstill: set going against the sense it last moved in, the
  // train reverses first.
  const int before = lead.lastSpeed;
  lead.speed = static_cast<int16_t>(d);
  lead.lastSpeed = 0;
  if ((d > 0 && before < 0) || (d < 0 && before > 0)) reverseTrain(s, kLeadCar[train]);
}

}  // namespace

void drawStatusLine(RunnerState& s, pc::Pc& pc) {
  for (int train = 1; train <= kTrains; ++train) {
    const CarEntry& lead = s.cars[kLeadCar[train]];
    if (lead.x == 0) continue;
    char field[10] = {'S', 'P', 'D', ' ', '1', ':', ' ', ' ', ' ', ' '};
    const int magnitude = lead.speed < 0 ? -lead.speed : lead.speed;
    field[4] = static_cast<char>('0' + train);
    field[6] = lead.speed < 0 ? '-' : '+';
    field[7] = static_cast<char>('0' + magnitude % 10);
    writeText(pc, kStatusRow, kFieldColumns * (train - 1), std::string_view(field, sizeof field), pc::kNormal);
  }
}

void handleKey(RunnerState& s, pc::Pc& pc, uint8_t ch, uint8_t scan) {
  if (ch == 0) {
    changeSpeed(s, scan);
    drawStatusLine(s, pc);
  } else {
    throwSwitch(s, pc, ch);
  }
}

}  // namespace runner
