// Speed control: the speed keys, reversing through 0, and the status line.
#include <cstring>
#include <string>

#include "railway_fixture.h"

namespace railway_test {
namespace {

using traxel::TrackRecord;

constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF9 = 0x43, kF10 = 0x44;
constexpr uint8_t kShiftF1 = 0x54, kShiftF2 = 0x55, kShiftF5 = 0x58;

class SpeedControl : public RailwayTest {
 protected:
  // Node 1 covers x = 4 to 164 and node 2 x = 164 to 324; the tests place each train on the node
  // that holds its x.
  void SetUp() override {
    std::vector<TrackRecord> line = {segment(4, 100, 164, 100), segment(164, 100, 324, 100)};
    chain(line, false);
    addNodes(line);
    drawTrack();
  }

  // The text of row 24 from a column on.
  std::string row24(int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(screen().charAt(24, column + i));
    return text;
  }

  std::unique_ptr<runner::RunnerState> copyOfState() {
    auto copy = std::make_unique<runner::RunnerState>();
    // A copy of the raw bytes, padding included, lets the tests use memcmp to notice a change
    // anywhere in the state.
    std::memcpy(static_cast<void*>(copy.get()), &s(), sizeof(runner::RunnerState));
    return copy;
  }

  // True only if every car of the train now heads for the opposite end of the node it was placed
  // on; one car left unturned makes it false.
  bool reversed(int train, runner::EndRef placedToward) {
    const int first = runner::kLeadCar[train];
    bool all = true;
    for (int k = first; k < first + traxel::kCarsPerTrain[train]; ++k) {
      all = all && car(k).targetEnd == runner::partnerOf(placedToward);
    }
    return all;
  }
};

TEST_F(SpeedControl, KeysChangeSpeedOneStepAndReverseThroughZero) {
  struct Case {
    const char* name;
    std::vector<uint8_t> scans;
    int speed;
    int lastSpeed;
    bool reversed;
  };
  // lastSpeed is the speed before the latest change, and leaving 0 against its sign turns the
  // train round. F1 F2 F2 goes 1, 0, -1: at the stop lastSpeed is 1, so the step to -1 reverses.
  // Placing sets lastSpeed to 1, which is why F2 reverses at once and F1 does not. A key at the
  // limit of 3 either way leaves both fields alone.
  const Case cases[] = {
      {"F1 at load starts lead car first", {kF1}, 1, 0, false},
      {"F2 at load reverses", {kF2}, -1, 0, true},
      {"F1 F2 stops", {kF1, kF2}, 0, 1, false},
      {"F1 F2 F2 reverses", {kF1, kF2, kF2}, -1, 0, true},
      {"F1 F2 F1 goes on without reversing", {kF1, kF2, kF1}, 1, 0, false},
      {"at -1, F1 stops", {kF2, kF1}, 0, -1, true},
      {"at -1, F1 F1 reverses again", {kF2, kF1, kF1}, 1, 0, false},
      {"up to +3", {kF1, kF1, kF1}, 3, 2, false},
      {"F1 at +3 changes nothing", {kF1, kF1, kF1, kF1}, 3, 2, false},
      {"down to -3", {kF2, kF2, kF2}, -3, -2, true},
      {"F2 at -3 changes nothing", {kF2, kF2, kF2, kF2}, -3, -2, true},
      {"Shift-F1 acts like F2", {kShiftF1}, -1, 0, true},
      {"from +2 back down", {kF1, kF1, kShiftF1}, 1, 2, false},
      {"keys of other trains", {kF3, kF4, kShiftF2, kF9, kF10, kShiftF5}, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Placing the train afresh resets speed, lastSpeed and heading, so no case inherits from the
    // one before.
    placeTrain(1, 100, 100, -10, 0, 1, 2);
    for (uint8_t scan : c.scans) key(0, scan);
    EXPECT_EQ(lead(1).speed, c.speed);
    EXPECT_EQ(lead(1).lastSpeed, c.lastSpeed);
    EXPECT_EQ(reversed(1, runner::endARef(1)), c.reversed);
    EXPECT_EQ(lead(1).movesLeft, 0);  // only the main loop refills it
    // XORing the images a second time removes them; otherwise the next placement at the same
    // points would erase the cars instead of drawing them.
    for (int k = 1; k <= 4; ++k) runner::xorCarImage(pc(), car(k));
  }
}

TEST_F(SpeedControl, EachTrainHasItsOwnKeys) {
  placeTrain(2, 100, 100, -10, 0, 1, 2);
  placeTrain(5, 300, 100, -10, 0, 2, 2);
  key(0, kF3);
  key(0, kF3);
  key(0, kF10);
  // Two F3 presses give train 2 a speed of 2, while the single F10 takes train 5 from 0 to -1 and
  // so reverses it.
  EXPECT_EQ(lead(2).speed, 2);
  EXPECT_EQ(lead(5).speed, -1);
  EXPECT_TRUE(reversed(5, runner::endARef(2)));
  key(0, kShiftF2);
  key(0, kF9);
  EXPECT_EQ(lead(2).speed, 1);
  EXPECT_EQ(lead(5).speed, 0);
}

TEST_F(SpeedControl, FunctionKeysOfNoTrainChangeNothingButTheStatusLine) {
  placeTrain(1, 100, 100, -10, 0, 1, 2);
  // Gives train 1 a speed other than 0 before the copy, so a stray key that reset or stepped it
  // would show.
  key(0, kF1);
  const auto before = copyOfState();
  // Shift-F6..F10, Ctrl-F1..F10, Alt-F1..F10 name trains 6 to 29; the
  // cursor keys and any other scan code name none.
  for (int scan = 0; scan < 256; ++scan) {
    // Skips the speed keys of the five trains: F1 to F10, and Shift-F1 to Shift-F5.
    if ((scan >= 0x3B && scan <= 0x44) || (scan >= 0x54 && scan <= 0x58)) continue;
    screen().setCursor(24, 0);
    // Spoils the first column of the field, so the text check below passes only if this key really
    // redrew the line.
    screen().writeCharAtCursor('x', pc::kNormal);
    key(0, static_cast<uint8_t>(scan));
    ASSERT_EQ(std::memcmp(before.get(), &s(), sizeof(runner::RunnerState)), 0) << "scan " << scan;
    ASSERT_EQ(row24(0, 10), "SPD 1:+1  ") << "scan " << scan;
  }
}

TEST_F(SpeedControl, TrainNotPresentKeepsItsSpeedAndShowsNoField) {
  placeTrain(1, 100, 100, -10, 0, 1, 2);
  const auto before = copyOfState();
  key(0, kF3);
  key(0, kF4);
  key(0, kF4);
  EXPECT_EQ(std::memcmp(before.get(), &s(), sizeof(runner::RunnerState)), 0);
  // Eight characters of train 1's field and 14 blanks reach column 21, which takes in the whole of
  // train 2's field at columns 11 to 20.
  EXPECT_EQ(row24(0, 22), "SPD 1:+0" + std::string(14, ' '));
}

TEST_F(SpeedControl, StatusLineShowsPresentTrainsInTheirColumns) {
  placeTrain(1, 100, 100, -10, 0, 1, 2);
  placeTrain(3, 300, 100, -10, 0, 2, 2);
  // What is already on row 24 outside the fields stays.
  screen().setCursor(24, 11);
  screen().writeCharAtCursor('#', pc::kNormal);
  screen().setCursor(24, 64);
  screen().print("Route TOWN    ");
  const Buffer beforeKey = bufferOf(screen());
  // No field is written before the first function key, nor by a
  // character key.
  key('q', 0x10);
  EXPECT_EQ(bufferOf(screen()), beforeKey);
  EXPECT_EQ(row24(0, 10), std::string(10, ' '));

  // Lit pixels in the cells of train 1's field, to see the blanks clear them.
  for (int line = 0; line < 8; ++line) std::memset(screen().bytes() + pc::lineOffset(192 + line), 0xFF, 10);
  key(0, kF2);
  key(0, kF2);
  key(0, kF2);
  key(0, 0x48);  // cursor up: no speed key, the line is still redrawn
  EXPECT_EQ(row24(0, 10), "SPD 1:-3  ");
  EXPECT_EQ(row24(22, 10), "SPD 3:+0  ");
  EXPECT_EQ(row24(11, 1), "#");
  // Columns 33 to 63 hold the places of trains 4 and 5, both absent, up to the route name at 64.
  EXPECT_EQ(row24(33, 31), std::string(31, ' '));
  EXPECT_EQ(row24(64, 10), "Route TOWN");
  for (int column = 0; column < 10; ++column) EXPECT_EQ(screen().attributeAt(24, column), pc::kNormal);
  // Each character replaces its whole cell: the blanks clear the cell.
  for (int line = 0; line < 8; ++line) {
    EXPECT_EQ(screen().bytes()[pc::lineOffset(192 + line) + 8], 0);
    EXPECT_EQ(screen().bytes()[pc::lineOffset(192 + line) + 9], 0);
  }
}

TEST_F(SpeedControl, StatusLineOfEveryTrain) {
  placeTrain(1, 100, 100, -10, 0, 1, 2);
  placeTrain(2, 150, 100, -10, 0, 1, 2);
  placeTrain(3, 200, 100, -10, 0, 2, 2);
  placeTrain(4, 250, 100, -10, 0, 2, 2);
  placeTrain(5, 320, 100, -10, 0, 2, 2);
  key(0, kF4);
  key(0, kF4);
  key(0, kF4);
  key(0, 0x3F);  // F5
  key(0, kF9);
  key(0, kF9);
  // Each field is ten characters wide and starts 11 columns after the previous one, so five fields
  // take 4 * 11 + 10 = 54 columns. Trains 1 and 4 got no key and still show +0.
  EXPECT_EQ(row24(0, 54), "SPD 1:+0   SPD 2:-3   SPD 3:+1   SPD 4:+0   SPD 5:+2  ");
}

}  // namespace
}  // namespace railway_test
