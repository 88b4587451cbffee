// The typical road end to end: a route file as the builder writes it,
// loaded with R and its name, train 1 run west to the dead end with F1,
// stopped and reversed with F2 twice, and run east, tail car first, to the
// other dead end; all from one key script on the headless PC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/cars.h"
#include "runner/runner.h"
#include "support/test_host.h"
#include "tests/runner/shell/route_files.h"

namespace railway_test {
namespace {

using namespace runner_testing;
using testing_support::freshDirectory;
using testing_support::readFile;
using testing_support::ScriptedPc;

constexpr int kPbmHeader = 11;     // "P4\n640 200\n"
constexpr int kRailwayLines = 192;  // above the text row of the status line

// The railway part of a snapshot (scan lines 0 to 191) in a screen of its
// own, so that car images can be XORed in and out.
class Picture {
 public:
  explicit Picture(const std::string& pbm) {
    for (int y = 0; y < kRailwayLines && pbm.size() >= size_t(kPbmHeader + 80 * (y + 1)); ++y) {
      std::memcpy(machine_.pc().screen().bytes() + pc::lineOffset(y), pbm.data() + kPbmHeader + 80 * y, 80);
    }
  }
  // XORs train 1's car images with the lead car at (x, 4) and the others
  // 10 pixels apart to the east.
  void xorTrain1(int leadX) {
    for (int k = 0; k < 4; ++k) {
      const traxel::TrainCarRecord r = placedCar(leadX + 10 * k, 4, 1, 20);
      runner::CarEntry car{};
      car.phase = r.phase;
      car.bank = r.bank;
      car.videoOffset = static_cast<uint16_t>(r.videoOffset);
      runner::xorCarImage(machine_.pc(), car);
    }
  }
  bool lit(int x, int y) const { return machine_.screen().readPixel(x, y) != 0; }
  std::string railway() const {
    std::string out;
    for (int y = 0; y < kRailwayLines; ++y) {
      out.append(reinterpret_cast<const char*>(machine_.screen().bytes() + pc::lineOffset(y)), 80);
    }
    return out;
  }

 private:
  ScriptedPc machine_{""};
};

// The route file of the typical road: four segments (4, 4)-(84, 4) ...
// (244, 4)-(308, 4) joined end to start; train 1 placed eastward from cell
// (3, 1): cars at x = 36, 46, 56, 66, all on segment 1, heading for its
// start.
void writeTypicalRoad(const fs::path& path) {
  CarRecords cars{};
  for (int k = 1; k <= 4; ++k) cars[k] = placedCar(36 + 10 * (k - 1), 4, 1, 20);
  const std::vector<traxel::TrackRecord> records = {
      trackRecord({4, 4, 84, 4, 2, 0}), trackRecord({84, 4, 164, 4, 3, 1}), trackRecord({164, 4, 244, 4, 4, 2}),
      trackRecord({244, 4, 308, 4, 0, 3})};
  writeRoute(path, records, cars);
}

// The builder program, sketching the road and placing train 1 as the user
// would, writes exactly this file.
TEST(TypicalRoad, IsTheFileTheBuilderWrites) {
  const fs::path builder = fs::path(TRAXEL_BUILDER);
  if (!fs::exists(builder)) GTEST_SKIP() << "no builder program at " << builder;
  const fs::path dir = freshDirectory("typical-road-builder");
  std::string keys = "xROAD<Enter>D";
  for (int i = 0; i < 19; ++i) keys += "<Right>";
  keys += ":<Right><Right>1:";
  writeBytes(dir / "keys.txt", keys);
  const std::string command = "cd '" + dir.string() + "' && '" + builder.string() + "' --keys keys.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  writeTypicalRoad(dir / "WANTED.RR");
  EXPECT_TRUE(readFile(dir / "ROAD.RR") == readFile(dir / "WANTED.RR"));
}

TEST(TypicalRoad, RunsWestToTheDeadEndThenReversedEastToTheOther) {
  const fs::path dir = freshDirectory("typical-road");
  writeTypicalRoad(dir / "ROAD.RR");

  auto snap = [&](const char* name) { return std::string("<snap ") + name + ">"; };
  const std::string script = std::string("RROAD<Enter>") + snap("loaded") + "<F1><tick 20>" + snap("west") +
                             "<F2><tick 1><F2><tick 150>" + snap("east") + "<Esc>Q";
  ScriptedPc machine(script, drivesAt(dir), dir);
  auto state = freshState();
  ASSERT_EQ(machine.runWith([&](pc::Pc& pc) { runner::runRunner(*state, pc); }), 0);

  // The track alone: the loaded picture without the cars.
  Picture track(readFile(dir / "loaded.pbm"));
  track.xorTrain1(36);
  EXPECT_TRUE(track.lit(4, 4));     // the dead end at the start of segment 1
  EXPECT_FALSE(track.lit(308, 4));  // the dead end at the end of segment 4
  for (int x : {84, 164, 244}) {
    EXPECT_TRUE(track.lit(x, 3) && track.lit(x, 4) && track.lit(x, 5)) << x;  // joint and its mark
  }
  EXPECT_FALSE(track.lit(4, 3));
  EXPECT_FALSE(track.lit(308, 3));

  // F1: two pixels west a tick, until the lead car stands on (4, 4).
  Picture west(readFile(dir / "loaded.pbm"));
  west.xorTrain1(36);
  west.xorTrain1(4);
  EXPECT_TRUE(Picture(readFile(dir / "west.pbm")).railway() == west.railway());

  // F2 twice: stopped, then reversed; east to the lead car's end, the tail
  // car on (308, 4).
  Picture east(readFile(dir / "loaded.pbm"));
  east.xorTrain1(36);
  east.xorTrain1(278);
  EXPECT_TRUE(Picture(readFile(dir / "east.pbm")).railway() == east.railway());
  const std::string text = readFile(dir / "east.txt");
  const std::string lastRow = text.substr(text.rfind('\n', text.size() - 2) + 1);
  EXPECT_EQ(lastRow.substr(0, 10), "SPD 1:-1  ");
  EXPECT_EQ(lastRow.substr(64, 10), "Route ROAD");

  EXPECT_EQ(state->cars[1].x, 278);
  EXPECT_EQ(state->cars[4].x, 308);
  EXPECT_EQ(state->nodes[1].occupant, 0);
  EXPECT_EQ(state->nodes[4].occupant, runner::kOccupantTrainBase + 1);
}

}  // namespace
}  // namespace railway_test
