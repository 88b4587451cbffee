// A route built by hand for the railway's tests: nodes made from track
// records by the track loader's own node builder, cars placed the way the
// car loader places them, on a headless PC in graphics mode.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "common/route_records.h"
#include "runner/cars.h"
#include "runner/railway/railway.h"
#include "runner/state.h"
#include "support/test_host.h"

namespace railway_test {

using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;
using Buffer = std::array<uint8_t, pc::kScreenBytes>;

// A track record from its start point to its end point; joins are filled in
// by the caller.
traxel::TrackRecord segment(int startX, int startY, int endX, int endY);

// Joins segments end to start in the order given (a straight line or a
// chain of bends of 45 degrees), and the last to the first when closed.
void chain(std::vector<traxel::TrackRecord>& records, bool closed);

// The lit pixels of a screen.
Pixels litPixels(const pc::Screen& screen);
Buffer bufferOf(const pc::Screen& screen);

class RailwayTest : public ::testing::Test {
 protected:
  RailwayTest();

  runner::RunnerState& s() { return *state_; }
  pc::Pc& pc() { return host_.pc(); }
  pc::Screen& screen() { return host_.pc().screen(); }

  // A zeroed state again (no car links), on the screen as it stands.
  void startAgain();

  // Builds the next node from a record with the track loader's buildNode,
  // linked from the one before as the loader links it.
  int addNode(const traxel::TrackRecord& record);
  void addNodes(const std::vector<traxel::TrackRecord>& records);
  // Clears the screen into graphics mode, empties the switch registry and
  // draws every node; the picture is kept as the track under the cars.
  void drawTrack();

  // Places car k at (x, y) on a node heading for its endA (endOffset 2) or
  // endB (20), with the image fields the builder writes (the route
  // format's), and puts it on the node with the car loader's placeCar.
  void placeCar(int k, int x, int y, int node, int endOffset);
  // Places train t with its lead car at (x, y) and the others behind it at
  // (stepX, stepY) each, all on one node.
  void placeTrain(int train, int x, int y, int stepX, int stepY, int node, int endOffset);

  // One timer tick's passes, as the main loop makes them.
  void tick();
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  // A key as the main loop passes it; what it draws (the status line, a
  // switch indicator) joins the track picture.
  void key(uint8_t ch, uint8_t scan);
  void fkey(int n) { key(0, static_cast<uint8_t>(0x3A + n)); }  // F1..F10

  runner::CarEntry& car(int k) { return s().cars[k]; }
  runner::CarEntry& lead(int train) { return s().cars[runner::kLeadCar[train]]; }
  Pixel at(int k) { return {car(k).x, car(k).y}; }
  uint16_t occupant(int node) { return s().nodes[node].occupant; }
  static uint16_t markOf(int train) { return runner::kOccupantTrainBase + runner::kLeadCar[train]; }

  // The screen as it must be: the track picture with every placed car's
  // image XORed in at its fields. Also checks each car's image fields
  // against its point.
  void expectScreenIsTrackAndCars();
  // Throws a switch by its key.
  void throwKey(uint8_t ch) { key(ch, 0); }

  testing_support::ScriptedPc host_{""};
  std::unique_ptr<runner::RunnerState> state_;
  Buffer track_{};
};

}  // namespace railway_test
