// The tables of both programs at their limits, from key scripts through the
// builder to the runner: the densest sketch of 2004 moves, more switches
// than the runner has labels for, and five trains on the shortest tracks
// that hold them.
#include <gtest/gtest.h>

#include <memory>

#include "builder/builder.h"
#include "fault_support.h"
#include "support/route_file_rules.h"
#include "runner/cars.h"
#include "runner/railway/railway.h"
#include "runner/runner.h"
#include "sketches.h"
#include "support/test_host.h"

namespace hardening {
namespace {

using testing_support::ScriptedPc;

struct Built {
  int exitStatus = -1;
  std::string log;
  std::string file;
  std::unique_ptr<builder::BuilderState> state = std::make_unique<builder::BuilderState>();
};

Built build(const std::string& script, const fs::path& dir, const std::string& fileName) {
  Built b;
  ScriptedPc machine(script, drivesAt(dir));
  b.exitStatus = machine.runWith([&](pc::Pc& pc) { builder::runBuilder(*b.state, pc); });
  b.log = machine.log();
  b.file = testing_support::readFile(dir / fileName);
  return b;
}

struct Ran {
  int exitStatus = -1;
  std::unique_ptr<runner::RunnerState> state = std::make_unique<runner::RunnerState>();
};

Ran run(const std::string& script, const fs::path& dir) {
  Ran r;
  ScriptedPc machine(script, drivesAt(dir));
  r.exitStatus = machine.runWith([&](pc::Pc& pc) { runner::runRunner(*r.state, pc); });
  return r;
}

int countOf(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

bool validOccupant(uint16_t occupant) {
  if (occupant == 0 || occupant == runner::kOccupantLoaded) return true;
  for (int t = 1; t <= runner::kTrains; ++t) {
    if (occupant == runner::kOccupantTrainBase + runner::kLeadCar[t]) return true;
  }
  return false;
}

TEST(TableLimits, DensestSketchOf2004MovesFillsTheTablesAndRuns) {
  const fs::path dir = openDirectory("limits-dense");
  int links = 0;
  SketchKeys sketch = densestSketch("DENSE", links);
  ASSERT_EQ(sketch.moves(), 2004);
  sketch.keys("::");
  const Built built = build(sketch.script(), dir, "DENSE.RR");
  ASSERT_EQ(built.exitStatus, 0);
  // The move after the 2004th is refused, with the short beep.
  EXPECT_EQ(countOf(built.log, "beep 800 1"), 1);
  // Every cell a bend: each link its own segment, far past the 500 the
  // route file was first meant for.
  EXPECT_GT(links, 900);
  EXPECT_EQ(built.state->segmentCount, links);
  EXPECT_EQ(route_rules::routeFileFault(built.file), "");

  const Ran ran = run("RDENSE<Enter><F1><tick 30><Esc>Q", dir);
  EXPECT_EQ(ran.exitStatus, 0);
  EXPECT_EQ(ran.state->nodeCount, links);
  for (int n = 1; n <= ran.state->nodeCount; ++n) EXPECT_EQ(ran.state->nodes[n].occupant, 0) << n;
}

// The registry's 37 label keys, in the order of the label codes 41h..65h.
const char* const kLabelKeys[37] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",    "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V",    "W", "X", "Y", "Z",
                                    "[", "\\", "]", "/", "3", "7", ";", "4", "<lt>", ">", "#"};

TEST(TableLimits, MoreSwitchesThanLabelsEveryRegisteredOneThrowsAndNoOtherIsTouched) {
  const fs::path dir = openDirectory("limits-labels");
  int switches = 0;
  SketchKeys sketch = combOfSwitches("COMB", switches);
  sketch.keys("::");
  const Built built = build(sketch.script(), dir, "COMB.RR");
  ASSERT_EQ(built.exitStatus, 0);
  const int labels = built.state->nextLabel - 'A';
  EXPECT_GT(labels, 37);
  EXPECT_EQ(labels, switches);
  EXPECT_EQ(route_rules::routeFileFault(built.file), "");

  // As loaded and drawn, then with every label key pressed once (and every
  // other character key too, which names no switch here).
  const Ran drawn = run("RCOMB<Enter><tick 1><Esc>Q", dir);
  std::string keys = "RCOMB<Enter>";
  for (const char* key : kLabelKeys) keys += std::string(key) + "<tick 1>";
  for (const char* other : {"!", "$", "%", "&", "*", "0", "9", "`", "~", "{", "}", "?", "^", "_", "@"}) {
    keys += std::string(other) + "<tick 1>";
  }
  const Ran thrown = run(keys + "<Esc>Q", dir);
  ASSERT_EQ(drawn.exitStatus, 0);
  ASSERT_EQ(thrown.exitStatus, 0);

  int registered = 0;
  for (const runner::SwitchSlot& slot : thrown.state->switches) registered += slot.end != runner::kNoEnd;
  EXPECT_EQ(registered, 37);
  int unregistered = 0;
  for (int n = 1; n <= thrown.state->nodeCount; ++n) {
    for (const bool endA : {true, false}) {
      const runner::TrackEnd& before = endA ? drawn.state->nodes[n].endA : drawn.state->nodes[n].endB;
      const runner::TrackEnd& after = endA ? thrown.state->nodes[n].endA : thrown.state->nodes[n].endB;
      if (after.label == 0) continue;
      if (after.label <= 0x65) {
        EXPECT_NE(after.thrown, before.thrown) << "switch " << after.label << " was not thrown";
      } else {
        ++unregistered;
        EXPECT_EQ(after.thrown, before.thrown) << "switch " << after.label << " has no key but was thrown";
      }
    }
  }
  EXPECT_EQ(unregistered, labels - 37);
}

struct TrackShape {
  const char* name;
  int d;            // direction of every track from its first cell
  int firstX[6];    // first cell of train t's track
  int firstY[6];
};

void PrintTo(const TrackShape& c, std::ostream* os) { *os << c.name; }

class FiveTrains : public testing::TestWithParam<TrackShape> {};

// Each train on a track exactly as long as its run length (3, 4, 5, 6 and
// 8 cells), each track on its own: all five run at +3 into the dead end
// their lead cars face, then at -3 to the other end, and stay on their track.
TEST_P(FiveTrains, OnTheShortestTracksRunFromEndToEndAndStayOnThem) {
  const TrackShape& shape = GetParam();
  const fs::path dir = openDirectory(std::string("limits-five-") + shape.name);
  constexpr int kRunLength[6] = {0, 3, 4, 5, 6, 8};
  SketchKeys sketch("FIVE");
  for (int t = 1; t <= 5; ++t) {
    sketch.travelTo(shape.firstX[t], shape.firstY[t]);
    sketch.penDown();
    sketch.move(shape.d, kRunLength[t]);
  }
  sketch.keys(":");
  // The placement cursor starts at cell (1, 1).
  int x = 1;
  int y = 1;
  for (int t = 1; t <= 5; ++t) {
    for (; x < shape.firstX[t]; ++x) sketch.keys("<Right>");
    for (; x > shape.firstX[t]; --x) sketch.keys("<Left>");
    for (; y < shape.firstY[t]; ++y) sketch.keys("<Down>");
    for (; y > shape.firstY[t]; --y) sketch.keys("<Up>");
    sketch.keys(std::to_string(t));
  }
  sketch.keys(":");
  const Built built = build(sketch.script(), dir, "FIVE.RR");
  ASSERT_EQ(built.exitStatus, 0);
  ASSERT_EQ(route_rules::routeFileFault(built.file), "");
  for (int t = 1; t <= 5; ++t) ASSERT_NE(built.state->trainPlaced[t], 0) << "train " << t << " did not fit";

  std::string keys = "RFIVE<Enter>";
  for (const char* faster : {"<F1>", "<F3>", "<F5>", "<F7>", "<F9>"}) keys += repeat(faster, 3);
  keys += "<tick 80>";
  for (const char* slower : {"<F2>", "<F4>", "<F6>", "<F8>", "<F10>"}) keys += repeat(slower, 6);
  keys += "<tick 120><Esc>Q";
  const Ran ran = run(keys, dir);
  ASSERT_EQ(ran.exitStatus, 0);

  for (int n = 1; n <= ran.state->nodeCount; ++n) {
    EXPECT_TRUE(validOccupant(ran.state->nodes[n].occupant)) << n;
  }
  for (int t = 1; t <= 5; ++t) {
    SCOPED_TRACE(t);
    const runner::CarEntry& lead = ran.state->cars[runner::kLeadCar[t]];
    EXPECT_EQ(lead.speed, -3);
    const int startX = 4 + 16 * (shape.firstX[t] - 1);
    const int startY = 4 + 8 * (shape.firstY[t] - 1);
    const int endX = startX + 16 * kRunLength[t] * traxel::columnStep[shape.d];
    const int endY = startY + 8 * kRunLength[t] * traxel::rowStep[shape.d];
    for (int k = runner::kLeadCar[t]; k <= lead.tailCar; ++k) {
      const runner::CarEntry& car = ran.state->cars[k];
      EXPECT_GE(car.x, std::min(startX, endX)) << "car " << k;
      EXPECT_LE(car.x, std::max(startX, endX)) << "car " << k;
      EXPECT_GE(car.y, std::min(startY, endY)) << "car " << k;
      EXPECT_LE(car.y, std::max(startY, endY)) << "car " << k;
    }
    // The tail car, in front now, stands on the far dead end.
    const runner::CarEntry& tail = ran.state->cars[lead.tailCar];
    EXPECT_EQ(tail.x, endX);
    EXPECT_EQ(tail.y, endY);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FiveTrains,
    testing::Values(TrackShape{"East", 1, {0, 1, 1, 1, 1, 1}, {0, 1, 5, 9, 13, 17}},
                    TrackShape{"South", 3, {0, 1, 5, 9, 13, 17}, {0, 1, 1, 1, 1, 1}},
                    TrackShape{"SouthEast", 2, {0, 1, 10, 19, 28, 1}, {0, 1, 1, 1, 1, 12}}),
    [](const testing::TestParamInfo<TrackShape>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening
