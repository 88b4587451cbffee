// Routes written from records, loaded through the menu with R, the name and
// Enter, and compared with pictures a person has looked at.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/runner.h"
#include "support/test_host.h"
#include "tests/runner/shell/route_files.h"

namespace runner {
namespace {

using namespace runner_testing;
using testing_support::freshDirectory;
using testing_support::readFile;
using testing_support::ScriptedPc;

// The Overview's typical road: 20 cells eastward from the top-left cell in
// four segments, train 1 at the third cell with its cars behind it to the east.
void writeTypicalRoad(const fs::path& path) {
  CarRecords cars{};
  for (int k = 1; k <= 4; ++k) cars[k] = placedCar(36 + 16 * (k - 1), 4, 1, 20);
  writeRoute(path, straightLine(4), cars);
}

// A junction: a line eastward at scan line 100 whose first segment ends at
// switch A, the straight route going on east and the branch going
// south-east, with a short vertical spur; train 1 approaches the switch
// and train 2 stands on the branch.
void writeJunction(const fs::path& path) {
  traxel::TrackRecord first = trackRecord({4, 100, 84, 100, 2, 0});
  first.endBranchToStart = 3;
  first.endSwitchLabel = 'A';
  const traxel::TrackRecord straight = trackRecord({84, 100, 164, 100, 0, 1});
  const traxel::TrackRecord branch = trackRecord({84, 100, 164, 140, 4, 1});
  const traxel::TrackRecord spur = trackRecord({164, 140, 164, 180, 0, 3});
  CarRecords cars{};
  for (int k = 1; k <= 4; ++k) cars[k] = placedCar(68 - 16 * (k - 1), 100, 1, 2);
  for (int k = 5; k <= 9; ++k) cars[k] = placedCar(164, 172 - 8 * (k - 5), 4, 2);
  writeRoute(path, {first, straight, branch, spur}, cars);
}

struct GoldenCase {
  const char* name;
  void (*write)(const fs::path&);
};

TEST(LoadedRoute, PictureMatchesItsGolden) {
  const GoldenCase cases[] = {{"ROAD", &writeTypicalRoad}, {"JUNCTION", &writeJunction}};
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = freshDirectory(std::string("golden-") + c.name);
    c.write(dir / (std::string(c.name) + ".RR"));
    const fs::path shot = dir / "loaded";
    ScriptedPc machine(std::string("R") + c.name + "<Enter><snap loaded><Esc>Q", drivesAt(dir), dir);
    auto state = freshState();
    ASSERT_EQ(machine.runWith([&](pc::Pc& pc) { runRunner(*state, pc); }), 0);

    const fs::path golden = fs::path(TRAXEL_SOURCE_DIR) / "tests/runner/shell/golden" / c.name;
    // A failing comparison leaves the picture beside the snapshot for a person to look at.
    EXPECT_EQ(readFile(shot.string() + ".pbm"), readFile(golden.string() + ".pbm"))
        << "compare " << shot << ".pbm with " << golden << ".pbm";
    EXPECT_EQ(readFile(shot.string() + ".txt"), readFile(golden.string() + ".txt"));
  }
}

// The route's picture as the page shows a stored layout: showRoute on a
// PC of its own draws the very screen the menu's R draws (the pictures
// above), on fresh tables whatever the state held before; a route that
// does not load gives none.
TEST(LoadedRoute, ShowRouteDrawsThePictureOfTheMenusLoad) {
  const fs::path dir = freshDirectory("golden-show-route");
  writeTypicalRoad(dir / "ROAD.RR");
  writeJunction(dir / "JUNCTION.RR");
  auto state = freshState();
  for (const char* name : {"JUNCTION", "ROAD"}) {  // ROAD on the tables JUNCTION left
    SCOPED_TRACE(name);
    // The runner itself, stopped at its first wait for a tick.
    ScriptedPc menu(std::string("R") + name + "<Enter>", drivesAt(dir));
    auto running = freshState();
    ASSERT_EQ(menu.runWith([&](pc::Pc& pc) { runRunner(*running, pc); }), 3);

    ScriptedPc machine("", drivesAt(dir));
    bool loaded = false;
    ASSERT_EQ(machine.runWith([&](pc::Pc& pc) { loaded = showRoute(*state, pc, name); }), 0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(machine.pc().files().openCount(), 0);
    EXPECT_EQ(std::memcmp(machine.screen().bytes(), menu.screen().bytes(), pc::kScreenBytes), 0);
    EXPECT_EQ(std::memcmp(machine.screen().chars(), menu.screen().chars(), sizeof menu.screen().chars()), 0);
    EXPECT_EQ(std::memcmp(state->cars, running->cars, sizeof state->cars), 0);
  }
  ScriptedPc machine("", drivesAt(dir));
  bool loaded = true;
  ASSERT_EQ(machine.runWith([&](pc::Pc& pc) { loaded = showRoute(*state, pc, "NOSUCH"); }), 0);
  EXPECT_FALSE(loaded);
}

}  // namespace
}  // namespace runner
