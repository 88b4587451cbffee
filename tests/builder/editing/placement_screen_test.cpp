// A golden run: a sketch with a loop, crossing diagonals and take-backs,
// four trains placed, compared with the placement screen a person has
// looked at (golden/placement.pbm, made from golden/placement.keys).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editing_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kPbmHeader = 11;  // "P4\n640 200\n"
// The lattice and its ticks end above the text row that holds "PLACE TRAINS".
constexpr int kTrackScanLines = 192;

TEST(PlacementScreen, MatchesTheGoldenPicture) {
  const fs::path golden = fs::path(TRAXEL_SOURCE_DIR) / "tests/builder/editing/golden";
  const auto dir = testing_support::freshDirectory("builder-placement-screen");
  std::string keys = testing_support::readFile(golden / "placement.keys");
  ASSERT_FALSE(keys.empty());
  keys += "<snap placement>:";

  auto state = std::make_unique<builder::BuilderState>();
  testing_support::ScriptedPc machine(keys, editing_test::drivesAt(dir), dir);
  ASSERT_EQ(machine.runWith([&](pc::Pc& pc) { builder::runBuilder(*state, pc); }), 0);

  // Trains 1, 2, 4 and 5 stand; train 3 found no stretch long enough.
  const int16_t placed[6] = {0, 1, 2, 0, 4, 5};
  for (int t = 1; t <= 5; ++t) EXPECT_EQ(state->trainPlaced[t], placed[t]) << t;

  const std::string expected = testing_support::readFile(golden / "placement.pbm");
  const std::string actual = testing_support::readFile(dir / "placement.pbm");
  ASSERT_EQ(expected.size(), kPbmHeader + 16000);
  ASSERT_EQ(actual.size(), expected.size());
  const size_t trackBytes = kPbmHeader + kTrackScanLines * 80;
  for (size_t i = 0; i < trackBytes; ++i) {
    ASSERT_EQ(actual[i], expected[i]) << "scan line " << (i - kPbmHeader) / 80 << ", byte "
                                      << (i - kPbmHeader) % 80;
  }
  const std::string text = testing_support::readFile(dir / "placement.txt");
  EXPECT_NE(text.find("PLACE TRAINS\n"), std::string::npos);
}

}  // namespace
