// The turn classes, the laid track on the screen and the switch labels.
#include <gtest/gtest.h>

#include <vector>

#include "builder/laying/laying.h"
#include "layouts.h"
#include "support/test_host.h"

namespace laying_tests {
namespace {

TEST(TurnClass, MatchesThePrintedTable) {
  // Row a, column b: 1 continuing, 2 turning back, 0 a right angle.
  const int printed[9][9] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0},  //
      {0, 1, 1, 0, 2, 2, 2, 0, 1},  //
      {0, 1, 1, 1, 0, 2, 2, 2, 0},  //
      {0, 0, 1, 1, 1, 0, 2, 2, 2},  //
      {0, 2, 0, 1, 1, 1, 0, 2, 2},  //
      {0, 2, 2, 0, 1, 1, 1, 0, 2},  //
      {0, 2, 2, 2, 0, 1, 1, 1, 0},  //
      {0, 0, 2, 2, 2, 0, 1, 1, 1},  //
      {0, 1, 0, 2, 2, 2, 0, 1, 1},  //
  };
  for (int a = 0; a <= 8; ++a) {
    for (int b = 0; b <= 8; ++b) {
      EXPECT_EQ(builder::turnClass[a][b], printed[a][b]) << "a " << a << " b " << b;
    }
  }
  static_assert(builder::turnClass[3][7] == 2 && builder::turnClass[8][1] == 1,
                "the table is a constant");
}

TEST(DrawingStep, ShowsTheLaidTrackOnACleanGraphicsScreen) {
  auto s = emptyLayout();
  layRun(*s, {1, 1}, 1, 19);  // the 20-cell line: (4, 4) to (308, 4)
  layRun(*s, {3, 3}, 3, 2);   // a short vertical line: (36, 20) to (36, 36)
  layTrack(*s);
  testing_support::ScriptedPc machine("");
  pc::Screen& screen = machine.pc().screen();
  screen.setMode(2);
  screen.print("  Laying Track for TOWN");
  builder::drawingStep(*s, machine.pc());

  EXPECT_EQ(screen.mode(), 6);
  EXPECT_NE(machine.log().find("mode 6"), std::string::npos);
  EXPECT_EQ(screen.charAt(0, 2), ' ');  // the text line is gone
  int lit = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      const bool onTrack = (y == 4 && x >= 4 && x <= 308) || (x == 36 && y >= 20 && y <= 36);
      EXPECT_EQ(screen.readPixel(x, y), onTrack ? 1 : 0) << x << "," << y;
      lit += screen.readPixel(x, y);
    }
  }
  EXPECT_EQ(lit, 305 + 17);
}

// Rows 2, 6, ..., 22 cross the lattice; each has seven branches of two cells
// to the south-east, at columns 5, 10, ..., 35: 42 switches.
void switchComb(builder::BuilderState& s) {
  for (int y = 2; y <= 22; y += 4) {
    layRun(s, {1, y}, 1, 39);
    for (int x = 5; x <= 35; x += 5) layRun(s, {x, y}, 2, 2);
  }
}

TEST(SwitchLabels, GoOnPastZWithTheFollowingCharacterCodes) {
  auto s = emptyLayout();
  switchComb(*s);
  const Written written = layAndWrite(*s, "labels-comb");
  ASSERT_EQ(written.exitStatus, 0);
  ASSERT_EQ(written.fileBytes.size() % 28, 0u);

  // Every switch is labelled once, on the piece of line that leads into it
  // from the west, in record order: 65 ("A") to 106, past 90 ("Z").
  std::vector<traxel::TrackRecord> records;
  for (size_t at = 0; at + 28 <= written.fileBytes.size(); at += 28) {
    traxel::RecordBytes b;
    for (int i = 0; i < 28; ++i) b[i] = static_cast<uint8_t>(written.fileBytes[at + i]);
    if (traxel::isTerminator(b)) break;
    records.push_back(traxel::decodeTrackRecord(b));
  }
  int16_t expectedLabel = 65;
  for (size_t r = 0; r < records.size(); ++r) {
    const traxel::TrackRecord& t = records[r];
    EXPECT_EQ(t.startSwitchLabel, 0) << "record " << r + 1;
    if (t.endSwitchLabel == 0) continue;
    EXPECT_EQ(t.endSwitchLabel, expectedLabel) << "record " << r + 1;
    ++expectedLabel;
    ASSERT_GT(t.endBranchToStart, 0);
    const traxel::TrackRecord& branch = records[t.endBranchToStart - 1];
    EXPECT_EQ(branch.startX, t.endX);
    EXPECT_EQ(branch.startY, t.endY);
    EXPECT_EQ(branch.endX - branch.startX, 32);  // two cells to the south-east
    EXPECT_EQ(branch.endY - branch.startY, 16);
  }
  EXPECT_EQ(expectedLabel, 65 + 42);
  EXPECT_EQ(s->nextLabel, 65 + 42);
}

}  // namespace
}  // namespace laying_tests
