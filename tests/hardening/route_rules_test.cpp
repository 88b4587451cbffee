// The route file rules the builder_keys fuzz target holds every written
// file to: the demo routes keep them, and each kind of damage is caught.
#include <gtest/gtest.h>

#include "common/route_records.h"
#include "fault_support.h"
#include "support/route_file_rules.h"
#include "support/test_host.h"

namespace hardening {
namespace {

// The intact half of the check: routes known to be good must pass, so a rule made too strict shows
// here. A route that cannot be read ends the test at once, while a broken rule still lets the
// remaining routes be checked.
TEST(RouteRules, DemoRoutesKeepThem) {
  for (const char* name : {"MAINLINE", "FIGURE8", "YARD"}) {
    const std::string file = testing_support::readFile(fs::path(TRAXEL_DEMO_ROUTES_DIR) / (std::string(name) + ".RR"));
    ASSERT_FALSE(file.empty()) << name << " is not built";
    EXPECT_EQ(route_rules::routeFileFault(file), "") << name;
  }
}

// The typical road with a switch: row 5 from column 1 to 10 and a branch
// from (5, 5) to (8, 8), train 1 on the line.
std::string junctionRoute() {
  const fs::path dir = openDirectory("rules-junction");
  // From row 1, column 1: four downs reach row 5, nine rights draw to column 10, five lefts with
  // the pen up go back to column 5, and three diagonal steps draw the branch to (8, 8).
  const std::string keys = "<Space>J<Enter>" + repeat("<Down>", 4) + "D" + repeat("<Right>", 9) + "U" +
                           repeat("<Left>", 5) + "D" + repeat("<PgDn>", 3) + ":" + repeat("<Down>", 4) + "1:";
  const ChildRun run = runBuilder(keys, dir);
  // A failed run gives an empty string, which the caller's size check turns into a test failure.
  return run.finished && run.exitStatus == 0 && run.files.size() == 1 ? run.files[0].bytes : std::string();
}

// Records and words count from 1, and a word is stored low byte first: record 2, word 5 lies at 28
// + 8 = 36, so 165 puts 0xA5 there and 0 at 37. Nothing checks the range, so the file must already
// hold that record.
void setWord(std::string& file, int record, int word, int16_t value) {
  const size_t at = 28 * static_cast<size_t>(record - 1) + 2 * static_cast<size_t>(word - 1);
  file[at] = static_cast<char>(value & 0xFF);
  file[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

struct Damage {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  void (*apply)(std::string& file);  // the junction route: records 1-3 track, 4 terminator, 5-41 cars
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class RouteRulesCatch : public testing::TestWithParam<Damage> {};

TEST_P(RouteRulesCatch, TheDamage) {
  std::string file = junctionRoute();
  // The damages write at fixed offsets, so the layout of 41 records must hold before one is
  // applied.
  ASSERT_EQ(file.size(), 41u * 28);
  // Without a faultless start, a fault found below would prove nothing about the damage.
  ASSERT_EQ(route_rules::routeFileFault(file), "");
  GetParam().apply(file);
  EXPECT_NE(route_rules::routeFileFault(file), "");
}

// Each entry changes one thing in a fresh copy. Offsets written out count from 0: 28 * 4 + 20 is
// byte 20 of record 5, the first car, and 28 * 7 starts record 8, the fourth. A join to 4 points
// at the terminator, just past the three track records.
INSTANTIATE_TEST_SUITE_P(
    Damages, RouteRulesCatch,
    testing::Values(
        Damage{"PointOffTheLattice", [](std::string& f) { setWord(f, 2, 5, 165); }},
        Damage{"NoStraightLine", [](std::string& f) { setWord(f, 3, 6, 20); }},
        Damage{"JoinBeyondTheFile", [](std::string& f) { setWord(f, 1, 1, 4); }},
        Damage{"JoinThatDoesNotMeet", [](std::string& f) { setWord(f, 2, 2, 3); }},
        Damage{"JoinMissing", [](std::string& f) { setWord(f, 2, 2, 0); }},
        Damage{"BranchWithoutLabel", [](std::string& f) { setWord(f, 1, 9, 0); }},
        Damage{"LabelNotFromA", [](std::string& f) { setWord(f, 1, 9, 'B'); }},
        Damage{"CarRecordMissing", [](std::string& f) { f.resize(f.size() - 28); }},
        Damage{"RecordAfterTheCars", [](std::string& f) { f += std::string(28, '\0'); }},
        Damage{"CarTailNotZero", [](std::string& f) { f[28 * 4 + 20] = 1; }},
        Damage{"CarVideoOffsetWrong", [](std::string& f) { setWord(f, 5, 5, 1); }},
        Damage{"CarOffItsSegment", [](std::string& f) { setWord(f, 5, 4, 3); }},
        Damage{"TrainPlacedInPart", [](std::string& f) { f.replace(28 * 7, 28, std::string(28, '\0')); }},
        Damage{"CarsOfATrainApart", [](std::string& f) { setWord(f, 8, 2, 200); }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening
