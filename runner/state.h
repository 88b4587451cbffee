// The runner's whole state: the route name, the node table, the car table,
// the switch registry and the tick flag, in one plain struct. The program
// starts from a zeroed RunnerState (then fixes the car table's train links)
// and allocates nothing while it runs.
#pragma once

#include <cstdint>

#include "common/route_format.h"

namespace runner {

using traxel::kCars;
using traxel::kTrains;
// The builder writes at most this many track records; the table holds them all.
inline constexpr int kNodeCapacity = traxel::kMostTrackRecords;
inline constexpr int kSwitchSlots = 37;
inline constexpr uint8_t kFirstLabel = traxel::kFirstSwitchLabel;

// A reference to a track end: 2 x node + 0 for endA, 2 x node + 1 for endB.
// 0 is null (there is no node 0). An end's partner is ref ^ 1 and its node
// is ref >> 1, so the partner and the occupant need no stored reference.
using EndRef = uint16_t;
inline constexpr EndRef kNoEnd = 0;
constexpr EndRef endARef(int node) { return static_cast<EndRef>(2 * node); }
constexpr EndRef endBRef(int node) { return static_cast<EndRef>(2 * node + 1); }
constexpr EndRef partnerOf(EndRef e) { return static_cast<EndRef>(e ^ 1u); }
constexpr int nodeOf(EndRef e) { return e >> 1; }

// A reference to a car entry: 1..37, 0 = null.
using CarRef = uint8_t;

// Values of a node's occupant: 0 free, 1 marked by the car loader, or the
// lead car of the train that entered it (kOccupantTrainBase + lead car), so
// that no train's mark can be mistaken for the loader's.
inline constexpr uint16_t kOccupantLoaded = 1;
inline constexpr uint16_t kOccupantTrainBase = 0x100;

struct TrackEnd {
  EndRef link;    // where a car goes on when the switch here is not thrown
  int16_t x;      // point of this end
  int16_t y;
  int16_t dx;     // -2, 0, +2: x step of one move toward this end
  int16_t dy;     // -1, 0, +1
  EndRef branch;  // where a car goes on when the switch here is thrown
  uint8_t label;  // switch label code, 0 = no switch
  uint8_t thrown;
};

struct TrackNode {
  uint16_t next;  // next node in table order, 0 in the last
  TrackEnd endA;  // at the segment's end point
  TrackEnd endB;  // at the segment's start point
  uint16_t occupant;
};

struct CarEntry {
  CarRef nextTrain;  // lead cars: the next train's lead car
  EndRef targetEnd;
  int16_t x;  // lead car: 0 = train not present
  int16_t y;  // 0 = car not placed
  uint8_t phase;
  uint8_t bank;
  uint16_t videoOffset;
  int16_t lastSpeed;
  int16_t speed;
  int16_t movesLeft;
  CarRef prevCar;
  CarRef nextCar;
  CarRef tailCar;
  CarRef leadCar;
  uint16_t endOffset;  // traxel::kHeadingForEnd heads for endA, kHeadingForStart for endB
};

struct RouteName {
  uint8_t drive;  // 0 current, 1..4 = A..D
  char name[8];   // left-aligned, padded with blanks
  char extension[3];
};

struct SwitchSlot {
  EndRef end;            // kNoEnd = empty slot
  uint8_t indicatorRow;  // heading 1..8 of the switch end
};

// What the runner waits for: a menu key, a drive key at the catalogue's
// prompt, the route name, or ticks while trains run. Kept for the hosts'
// view of the runner (runner/view.h); the runner itself never reads it.
enum class Phase : uint8_t { menu, drivePrompt, name, running };

struct RunnerState {
  Phase phase;  // menu in a zeroed state
  RouteName routeName;
  int routeFile;  // platform handle while a load reads it; -1 when closed
  TrackNode nodes[kNodeCapacity + 1];  // nodes 1..nodeCount
  int nodeCount;
  CarEntry cars[kCars + 1];  // entries 1..37
  SwitchSlot switches[kSwitchSlots];
  volatile uint8_t tickFlag;
};

}  // namespace runner
