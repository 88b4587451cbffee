// The builder's main flow, run whole from key scripts: title, layout name,
// route file, the phases in their order, the final screen and the exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/route_records.h"
#include "editing_fixture.h"

namespace {

namespace fs = std::filesystem;
using builder::BuilderState;
using editing_test::countLines;
using editing_test::freshState;
using editing_test::textAt;
using testing_support::ScriptedPc;

// What one run leaves behind. The struct owns the PC, so the screen, open files and log can still
// be read after the run; the reference from screen() is good only while this object lives.
struct BuilderRun {
  std::unique_ptr<BuilderState> state = std::make_unique<BuilderState>();
  std::unique_ptr<ScriptedPc> machine;
  // -1 until a run has ended. The tests below expect 0 for a finished or stopped builder, 1 for a
  // refused name, and 3 when the script runs out while the builder waits for a key.
  int status = -1;
  const pc::Screen& screen() const { return machine->screen(); }
  std::string log() const { return machine->log(); }
};

// Runs the builder from a zeroed state on a PC whose drives all map to
// dir, except drive B, which maps to dir/B. startMode is the video mode the
// PC is in when the builder starts.
BuilderRun runBuilder(const std::string& keys, const fs::path& dir, int startMode = 3) {
  BuilderRun run;
  pc::DriveMap drives = editing_test::drivesAt(dir);
  // Creates dir/B even for tests that never use drive B, because filesIn would throw on a missing
  // directory.
  fs::create_directories(dir / "B");
  drives.directory[2] = (dir / "B").string();
  run.machine = std::make_unique<ScriptedPc>(keys, drives);
  BuilderState& s = *run.state;
  run.status = run.machine->runWith([&](pc::Pc& pc) {
    // The mode is set only when it differs, so a run from mode 3 has no mode line in its log
    // before the builder's own.
    if (pc.screen().mode() != startMode) pc.screen().setMode(startMode);
    builder::runBuilder(s, pc);
  });
  return run;
}

std::string nameOf(const BuilderState& s) { return std::string(s.layoutName, s.layoutNameLength); }

// The names of the files in dir (not in its subdirectories).
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting lets a test compare the result with a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BuilderMainFlow, TitleScreen) {
  const auto dir = testing_support::freshDirectory("builder-title");
  const BuilderRun run = runBuilder("", dir);
  EXPECT_EQ(run.status, 3);  // waiting for any key
  const pc::Screen& screen = run.screen();
  EXPECT_EQ(screen.mode(), 3);
  EXPECT_FALSE(screen.keyLabelLine());
  EXPECT_EQ(textAt(screen, 4, 0, 40), "         TRAXEL Railroad Route Builder  ");
  EXPECT_EQ(textAt(screen, 6, 19, 31), "(C) TRAXEL project contributors");
  EXPECT_EQ(textAt(screen, 24, 0, 31), "Press any key to continue..... ");
  EXPECT_EQ(screen.cursorRow(), 24);
  // The prompt's visible text fills columns 0 to 29, so the cursor stands on the blank right after
  // it.
  EXPECT_EQ(screen.cursorColumn(), 30);
  // rfind limited to position 0 can match only at the start, so this checks how the log begins.
  EXPECT_EQ(run.log().rfind("mode 3\n", 0), 0u);  // the current mode set again
  EXPECT_EQ(run.state->carsPerTrain[5], 12);
  EXPECT_EQ(run.state->firstCarRow[5], 26);
}

TEST(BuilderMainFlow, AnyKeyLeavesTheTitle) {
  const auto dir = testing_support::freshDirectory("builder-any-key");
  // Esc is in the list because on the title it is a key like the others: the run must go on to the
  // name prompt, not end.
  for (const char* key : {"x", "<Esc>", "<Right>", "<F1>", "<Enter>", " "}) {
    const BuilderRun run = runBuilder(key, dir);
    EXPECT_EQ(run.status, 3) << key;
    EXPECT_EQ(textAt(run.screen(), 24, 0, 21), "ENTER LAYOUT NAME ?  ") << key;
    EXPECT_EQ(run.screen().cursorColumn(), 20) << key;
    EXPECT_EQ(textAt(run.screen(), 4, 0, 40), std::string(40, ' ')) << key;
    EXPECT_EQ(run.screen().mode(), 3);
  }
}

TEST(BuilderMainFlow, TrainTablesDescribeThirtySevenCars) {
  auto s = freshState();
  const int cars[6] = {0, 4, 5, 7, 9, 12};
  const int first[6] = {0, 1, 5, 10, 17, 26};
  for (int t = 1; t <= 5; ++t) {
    // Each first row is 1 plus the cars of the trains before it: train 3 starts at 4 + 5 + 1 = 10.
    EXPECT_EQ(s->carsPerTrain[t], cars[t]);
    EXPECT_EQ(s->firstCarRow[t], first[t]);
  }
  EXPECT_EQ(s->firstCarRow[5] + s->carsPerTrain[5] - 1, builder::kCars);
}

struct NameCase {
  const char* label;
  const char* typed;
  const char* name;      // the accepted layout name
  const char* file;      // the route file made, relative to the test directory
};

class BuilderNameEntry : public ::testing::TestWithParam<NameCase> {};

// The x leaves the title, Enter accepts the name, and Esc then stops in the sketch editor, by
// which time the route file exists. The stored name keeps its drive prefix and its case.
TEST_P(BuilderNameEntry, AcceptedNameOpensItsRouteFile) {
  const NameCase& c = GetParam();
  const auto dir = testing_support::freshDirectory(std::string("builder-name-") + c.label);
  const BuilderRun run = runBuilder(std::string("x") + c.typed + "<Enter><Esc>", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(nameOf(*run.state), c.name);
  EXPECT_TRUE(fs::exists(dir / c.file)) << c.file;
  // Counting both directories shows that the file was made once and on the right drive only.
  EXPECT_EQ(filesIn(dir).size() + filesIn(dir / "B").size(), 1u);
}

// Each label becomes part of the test's name and of its directory's name, so it must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Names, BuilderNameEntry,
    ::testing::Values(NameCase{"Plain", "TOWN", "TOWN", "TOWN.RR"},
                      NameCase{"BlanksAround", "   Town   ", "Town", "Town.RR"},
                      NameCase{"TabsInFront", "<Tab> <Tab>Town", "Town", "Town.RR"},
                      NameCase{"DriveB", "B:TOWN", "B:TOWN", "B/TOWN.RR"},
                      NameCase{"DriveLowerCase", "b:Yard", "b:Yard", "B/Yard.RR"},
                      NameCase{"Quoted", "\"Town\"  ", "Town", "Town.RR"},
                      NameCase{"QuoteNotClosed", "  \"Town", "Town", "Town.RR"},
                      NameCase{"Backspace", "TO<Backspace><Backspace>YARD", "YARD", "YARD.RR"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BuilderMainFlow, CommaOutsideQuotesAsksAgain) {
  const auto dir = testing_support::freshDirectory("builder-redo");
  const BuilderRun waiting = runBuilder("xA,B<Enter>", dir);
  EXPECT_EQ(waiting.status, 3);
  const pc::Screen& screen = waiting.screen();
  // The new prompt is on row 24; the refused line and the message have scrolled up above it.
  EXPECT_EQ(textAt(screen, 22, 0, 24), "ENTER LAYOUT NAME ? A,B ");
  EXPECT_EQ(textAt(screen, 23, 0, 17), "?Redo from start ");
  EXPECT_EQ(textAt(screen, 24, 0, 21), "ENTER LAYOUT NAME ?  ");
  EXPECT_TRUE(filesIn(dir).empty());

  // The second line is refused too, since text follows its closing quote, so only the third one
  // names the file.
  const BuilderRun again = runBuilder("xA,B<Enter>\"To\"wn<Enter>TOWN<Enter><Esc>", dir);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(nameOf(*again.state), "TOWN");
  EXPECT_TRUE(fs::exists(dir / "TOWN.RR"));
}

// Calls the line parser directly. Blanks and tabs in front are dropped, but behind the name only
// blanks are. A comma needs quotes around it, and a quote inside an unquoted name is an ordinary
// character. An empty name passes here; it is refused later, as a file name.
TEST(BuilderMainFlow, NameEntryRules) {
  struct Case {
    const char* line;
    bool accepted;
    const char* name;
  };
  const Case cases[] = {
      {"TOWN", true, "TOWN"},
      {" \t Town  ", true, "Town"},
      {"A,B", false, ""},
      {"\"A,B\"", true, "A,B"},
      {"\"A,B\"   ", true, "A,B"},
      {"\"A,B\" x", false, ""},
      {"\"A, B", true, "A, B"},
      {"\"\"", true, ""},
      {"", true, ""},
      {"   ", true, ""},
      {"To\"wn", true, "To\"wn"},
      {"Town\t", true, "Town\t"},
  };
  for (const Case& c : cases) {
    char name[builder::kNameCapacity] = {};
    int length = -1;
    const int lineLength = static_cast<int>(std::strlen(c.line));
    EXPECT_EQ(builder::acceptLayoutName(c.line, lineLength, name, length), c.accepted) << c.line;
    if (c.accepted) {
      EXPECT_EQ(std::string(name, length), c.name) << c.line;
    }
  }
}

TEST(BuilderMainFlow, RefusedNameEndsTheBuilderWithBadFileName) {
  // These names all pass the line parser and fail as file names: among them are a quoted comma,
  // eleven letters, a dot, nothing at all, a path and a drive beyond D.
  for (const char* typed : {"\"A,B\"", "TOOLONGNAME", "A.B", "", "  ", "../UP", "A B", "E:TOWN"}) {
    const auto dir = testing_support::freshDirectory("builder-refused");
    // The keys after Enter would draw and finish a sketch if the name were let through; the
    // missing mode 6 in the log shows that the editor never opened.
    const BuilderRun run = runBuilder(std::string("x") + typed + "<Enter>D<Right>:", dir);
    EXPECT_EQ(run.status, 1) << typed;
    EXPECT_EQ(textAt(run.screen(), 23, 0, 14), "Bad file name ") << typed;
    EXPECT_EQ(run.machine->pc().files().openCount(), 0);
    EXPECT_TRUE(filesIn(dir).empty()) << typed;
    EXPECT_TRUE(filesIn(dir / "B").empty()) << typed;
    EXPECT_EQ(run.log().find("mode 6"), std::string::npos) << typed;
  }
}

TEST(BuilderMainFlow, EscInTheSketchStopsWithoutWriting) {
  const auto dir = testing_support::freshDirectory("builder-esc");
  {
    std::ofstream old(dir / "OLD.RR", std::ios::binary);
    old << std::string(56, '\x07');
  }
  const BuilderRun fresh = runBuilder("xNEW<Enter>D<Right><Right><Esc>", dir);
  EXPECT_EQ(fresh.status, 0);
  EXPECT_TRUE(fs::exists(dir / "NEW.RR"));
  // Accepting the name creates the file, but stopping in the sketch leaves it empty.
  EXPECT_EQ(fs::file_size(dir / "NEW.RR"), 0u);
  const pc::Screen& screen = fresh.screen();
  EXPECT_EQ(screen.mode(), 6);  // the screen is left as it is
  EXPECT_EQ(textAt(screen, 1, 0, 22), "STOP in sketch editor ");
  // Cells are 16 pixels apart and the first is at x 4, so two moves east draw from 4 to 36, and 30
  // lies on the second.
  EXPECT_EQ(screen.readPixel(30, 4), 1);  // the sketch is still shown
  EXPECT_EQ(fresh.machine->pc().files().openCount(), 0);
  const std::string log = fresh.log();
  EXPECT_EQ(log.substr(log.find("mode 6")), "mode 6\nexit 0\n");

  const BuilderRun old = runBuilder("xold<Enter>D<Right><Esc>", dir);
  EXPECT_EQ(old.status, 0);
  // An existing route must survive an Esc byte for byte, so opening the file may not truncate it.
  EXPECT_EQ(testing_support::readFile(dir / "OLD.RR"), std::string(56, '\x07'));
  // Found without regard to case: no second file.
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"NEW.RR", "OLD.RR"}));
}

TEST(BuilderMainFlow, FinishingAtOnceRunsEveryPhaseAndEndsInTheStartMode) {
  const auto dir = testing_support::freshDirectory("builder-empty");
  // The first colon finishes the sketch and the second finishes placement; laying and the final
  // screen need no keys.
  const BuilderRun run = runBuilder("xEMPTY<Enter>::", dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::exists(dir / "EMPTY.RR"));
  EXPECT_EQ(run.machine->pc().files().openCount(), 0);
  const std::string log = run.log();
  // Start mode, sketch, placement's start over, laying text, laying's
  // graphics, the final screen, and back to the start mode.
  EXPECT_EQ(log.rfind("mode 3\nmode 6\nbeep 800 4\nmode 2\n", 0), 0u) << log;
  EXPECT_NE(log.find("mode 2\nmode 3\nexit 0\n"), std::string::npos) << log;
  EXPECT_EQ(run.screen().mode(), 3);
  EXPECT_EQ(editing_test::litPixels(run.screen()), 0);
  for (int r = 0; r < pc::kTextRows; ++r) EXPECT_EQ(textAt(run.screen(), r, 0, 80), std::string(80, ' '));
}

// The same empty run from mode 2. A builder that assumed mode 3, at the start or at the end, would
// leave a mode 3 line in the log.
TEST(BuilderMainFlow, StartModeTwoIsKept) {
  const auto dir = testing_support::freshDirectory("builder-mode-2");
  const BuilderRun run = runBuilder("xEMPTY<Enter>::", dir, 2);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen().mode(), 2);
  EXPECT_EQ(run.log().find("mode 3"), std::string::npos);
  EXPECT_EQ(run.log().rfind("mode 2\nmode 2\n", 0), 0u);  // set by the test, then again
}

// The route file's records, 28 bytes each.
std::vector<traxel::RecordBytes> recordsOf(const fs::path& file) {
  const std::string bytes = testing_support::readFile(file);
  // The division drops an incomplete last record without notice; the empty-layout test therefore
  // checks the exact file size as well.
  std::vector<traxel::RecordBytes> records(bytes.size() / traxel::kRecordBytes);
  for (size_t r = 0; r < records.size(); ++r) {
    for (int i = 0; i < traxel::kRecordBytes; ++i) {
      // The cast keeps bytes above 7Fh as 128 to 255 where char is signed.
      records[r][i] = static_cast<uint8_t>(bytes[r * traxel::kRecordBytes + i]);
    }
  }
  return records;
}

TEST(BuilderMainFlow, EmptyLayoutStillGetsItsRouteFile) {
  const auto dir = testing_support::freshDirectory("builder-empty-route");
  const BuilderRun run = runBuilder("xEMPTY<Enter>::", dir);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(fs::file_size(dir / "EMPTY.RR"), (1u + 37u) * traxel::kRecordBytes);
  const auto records = recordsOf(dir / "EMPTY.RR");
  ASSERT_EQ(records.size(), 38u);
  // With no track laid the terminator comes first, and the 37 car records follow it, each with x 0
  // for a car not placed.
  EXPECT_TRUE(traxel::isTerminator(records[0]));
  for (size_t r = 1; r < records.size(); ++r) EXPECT_EQ(traxel::decodeTrainCarRecord(records[r]).carX, 0) << r;
}

TEST(BuilderMainFlow, TypicalRoadFromTitleToRouteFile) {
  // A line of 20 cells east from the top-left cell with the pen down, and
  // train 1 at its third cell.
  const auto dir = testing_support::freshDirectory("builder-road");
  // D lowers the pen, 19 moves join 20 cells, and the colon ends the sketch. In placement two
  // moves reach the third cell, 1 puts train 1 there and the last colon finishes.
  const std::string keys = "xROAD<Enter>D" + editing_test::repeat("<Right>", 19) + ":<Right><Right>1:";
  const BuilderRun run = runBuilder(keys, dir);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.state->trainPlaced[1], 1);
  EXPECT_EQ(run.screen().mode(), 3);

  // Four track records, the terminator and 37 car records.
  const auto records = recordsOf(dir / "ROAD.RR");
  ASSERT_EQ(records.size(), 4u + 1u + 37u);
  for (int r = 0; r < 4; ++r) EXPECT_NE(traxel::decodeTrackRecord(records[r]).startX, 0) << r;
  EXPECT_TRUE(traxel::isTerminator(records[4]));
  // The third cell is at x 4 + 2 x 16 = 36, where the first car stands; the other three follow at
  // steps of 10 pixels to the east.
  const int carX[4] = {36, 46, 56, 66};
  for (int k = 0; k < 4; ++k) {
    const traxel::TrainCarRecord car = traxel::decodeTrainCarRecord(records[5 + k]);
    EXPECT_EQ(car.carX, carX[k]) << k;
    EXPECT_EQ(car.carY, 4) << k;
    EXPECT_EQ(car.segmentNumber, 1) << k;
  }
  // Records 5 to 8 hold train 1's four cars, so the 33 from 9 to 41 belong to trains that were not
  // placed.
  for (int r = 9; r < 42; ++r) EXPECT_EQ(traxel::decodeTrainCarRecord(records[r]).carX, 0) << r;
}

}  // namespace
