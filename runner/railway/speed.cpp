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
  switch (scan) {
    case 0x3B: return 1;   // F1
    case 0x3C: return 11;  // F2
    case 0x3D: return 2;   // F3
    case 0x3E: return 12;  // F4
    case 0x3F: return 3;   // F5
    case 0x40: return 13;  // F6
    case 0x41: return 4;   // F7
    case 0x42: return 14;  // F8
    case 0x43: return 5;   // F9
    case 0x44: return 15;  // F10
    default: break;
  }
  if (scan >= 0x54 && scan <= 0x70) return static_cast<uint8_t>(scan - 0x54 + 11);  // Shift-F1 .. Alt-F9
  if (scan == 0x71) return 30;                                                      // Alt-F10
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
