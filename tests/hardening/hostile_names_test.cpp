// Names that try to leave their drive's directory, or that DOS forbids, in
// every spelling: the builder ends with "Bad file name" before the sketch
// and writes nothing anywhere; the runner shows its failure message and
// loads nothing, though a route of that name waits outside the drive and
// routes inside it would match the name taken as a pattern.
#include <gtest/gtest.h>

#include "fault_support.h"
#include "support/test_host.h"

namespace hardening {
namespace {

struct NameCase {
  const char* name;
  const char* typed;  // in key-script notation
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const testing::TestParamInfo<NameCase>& info) { return info.param.name; }

// A drive directory inside an outer one that holds a route named OUT, and,
// inside the drive, routes that a wildcard would find.
struct Drive {
  fs::path outer;
  fs::path drive;
  std::string outside;
};

Drive makeDrive(const std::string& name) {
  Drive d;
  d.outer = openDirectory(name);
  d.drive = d.outer / "drive";
  fs::create_directories(d.drive);
  const ChildRun built = runBuilder(typicalRoadKeys("OUT"), d.outer);
  d.outside = built.finished && !built.files.empty() ? built.files[0].bytes : "";
  writeFile(d.drive / "AXB.RR", d.outside);
  writeFile(d.drive / "ZZZZZZZZ.RR", d.outside);
  return d;
}

void expectUntouched(const Drive& d) {
  EXPECT_EQ(entries(d.outer), (std::vector<std::string>{"OUT.RR", "drive"}));
  EXPECT_EQ(testing_support::readFile(d.outer / "OUT.RR"), d.outside);
  EXPECT_EQ(entries(d.drive), (std::vector<std::string>{"AXB.RR", "ZZZZZZZZ.RR"}));
}

class HostileLayoutName : public testing::TestWithParam<NameCase> {};

TEST_P(HostileLayoutName, BuilderRefusesItAndWritesNothing) {
  const Drive d = makeDrive(std::string("names-builder-") + GetParam().name);
  ASSERT_FALSE(d.outside.empty());
  const ChildRun run = runBuilder(typicalRoadKeys(GetParam().typed), d.drive, {}, 20s);
  ASSERT_TRUE(run.finished) << "the builder hung or died";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.message, "Bad file name");
  EXPECT_NE(run.screen.find("Bad file name"), std::string::npos) << run.screen;
  EXPECT_EQ(run.log.find("mode 6"), std::string::npos) << "the sketch started";
  expectUntouched(d);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileLayoutName,
    testing::Values(NameCase{"ParentDirectory", "../OUT"}, NameCase{"ParentByBackslash", "..\\OUT"},
                    NameCase{"DriveThenParent", "B:../OUT"}, NameCase{"QuotedParent", "\"../OUT\""},
                    NameCase{"RootBySlash", "/OUT"}, NameCase{"RootByBackslash", "\\OUT"},
                    NameCase{"Slash", "A/B"}, NameCase{"Backslash", "A\\B"}, NameCase{"DotDot", ".."},
                    NameCase{"Dot", "."}, NameCase{"DotInside", "A.B"}, NameCase{"TrailingDot", "OUT."},
                    NameCase{"BlankInside", "A B"}, NameCase{"QuotedBlank", "\"A B\""},
                    NameCase{"TabInside", "A<Tab>B"}, NameCase{"QuotedComma", "\"A,B\""},
                    NameCase{"Star", "A*B"}, NameCase{"Question", "A?B"}, NameCase{"Less", "A<lt>B"},
                    NameCase{"Greater", "A>B"}, NameCase{"Bar", "A|B"}, NameCase{"ColonInside", "AB:C"},
                    NameCase{"Semicolon", "A;B"}, NameCase{"Equals", "A=B"}, NameCase{"Plus", "A+B"},
                    NameCase{"OpenBracket", "A[B"}, NameCase{"CloseBracket", "A]B"},
                    NameCase{"Delete", "A\x7f" "B"}, NameCase{"HighCharacter", "A\xe9" "B"},
                    NameCase{"DriveE", "E:OUT"}, NameCase{"DriveOnly", "C:"}, NameCase{"TwoDrives", "A:B:C"},
                    NameCase{"LeadingColon", ":OUT"}, NameCase{"NineCharacters", "TOOLONGNM"},
                    NameCase{"Empty", ""}, NameCase{"OnlyBlanks", "   "}),
    caseName);

class HostileRouteName : public testing::TestWithParam<NameCase> {};

TEST_P(HostileRouteName, RunnerShowsItsFailureMessageAndLoadsNothing) {
  const Drive d = makeDrive(std::string("names-runner-") + GetParam().name);
  ASSERT_FALSE(d.outside.empty());
  // The script ends at the menu keys after the load, with the message shown.
  const ChildRun run = runRunner(std::string("R") + GetParam().typed + "<Enter>", d.drive, {}, {}, 20s);
  ASSERT_TRUE(run.finished) << "the runner hung or died";
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(screenRow(run.screen, 22).substr(9), " Unknown route, re-enter \"R\", \"L\" or \"Q\"") << run.screen;
  EXPECT_EQ(run.log.find("mode 6"), std::string::npos) << "a route was loaded";
  expectUntouched(d);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileRouteName,
    testing::Values(NameCase{"ParentDirectory", "../OUT"}, NameCase{"ParentByBackslash", "..\\OUT"},
                    NameCase{"RootBySlash", "/OUT"}, NameCase{"RootByBackslash", "\\OUT"},
                    NameCase{"Slash", "A/B"}, NameCase{"Backslash", "A\\B"}, NameCase{"DotDot", ".."},
                    NameCase{"Dot", "."}, NameCase{"DotInside", "A.B"}, NameCase{"TrailingDot", "OUT."},
                    NameCase{"BlankInside", "A B"}, NameCase{"LeadingBlank", " OUT"},
                    NameCase{"TabInside", "A<Tab>B"}, NameCase{"Comma", "A,B"}, NameCase{"Quote", "A\"B"},
                    NameCase{"Star", "A*B"}, NameCase{"Question", "A?B"}, NameCase{"AllWildcards", "????????"},
                    NameCase{"Less", "A<lt>B"}, NameCase{"Greater", "A>B"}, NameCase{"Bar", "A|B"},
                    NameCase{"Colon", "A:B"}, NameCase{"DriveE", "E:OUT"}, NameCase{"Semicolon", "A;B"},
                    NameCase{"Equals", "A=B"}, NameCase{"Plus", "A+B"}, NameCase{"OpenBracket", "A[B"},
                    NameCase{"CloseBracket", "A]B"}, NameCase{"Delete", "A\x7f" "B"},
                    NameCase{"HighCharacter", "A\xe9" "B"}, NameCase{"Empty", ""}),
    caseName);

}  // namespace
}  // namespace hardening
