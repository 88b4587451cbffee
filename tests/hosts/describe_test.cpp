// --describe, run as a person runs the programs: a key script in, the lines
// a screen reader is given out, word for word.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/native/speech.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string out;
};

// Runs program in dir (the demo routes copied there) with args, after
// the environment's settings env ("NAME='value' ..."); its standard output
// (and its standard error too with errors).
ProgramRun runIn(const fs::path& dir, const char* program, const std::string& script, const std::string& args,
                 const std::string& env = "", bool errors = false) {
  std::FILE* keys = std::fopen((dir / "run.keys").c_str(), "wb");
  std::fputs(script.c_str(), keys);
  std::fclose(keys);
  const std::string command = "cd '" + dir.string() + "' && " + env + " '" + program + "' --keys run.keys " + args +
                              (errors ? " 2>&1" : " 2>/dev/null");
  ProgramRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  char piece[4096];
  for (size_t got; (got = std::fread(piece, 1, sizeof piece, pipe)) > 0;) run.out.append(piece, got);
  const int wait = ::pclose(pipe);
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return run;
}

fs::path withDemoRoutes(const std::string& name) {
  const fs::path dir = testing_support::freshDirectory(name);
  for (const char* route : {"FIGURE8", "MAINLINE", "YARD"}) {
    fs::copy_file(fs::path(TRAXEL_DEMO_ROUTES_DIR) / (std::string(route) + ".RR"), dir / (std::string(route) + ".RR"));
  }
  return dir;
}

std::string lines(const std::vector<std::string>& each) {
  std::string text;
  for (const std::string& line : each) text += line + "\n";
  return text;
}

const std::vector<std::string> kMenu = {
    "A railroad layout kit by the TRAXEL crew.", "Press \"L\" key to display list of routes",
    "Press \"R\" key to select a route", "Press \"Q\" key to quit"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> routeLoaded(const std::string& route, const std::string& trains, const std::string& switches) {
  std::vector<std::string> said = {"Route " + route + ": " + trains + "; switches " + switches};
  for (const char key : switches) {
    if (key != ',' && key != ' ') said.push_back(std::string("Switch ") + key + " set to the left");
  }
  return said;
}

struct Case {
  const char* name;
  bool runner;
  const char* script;
  std::vector<std::string> said;
};

// Each: a key script with pauses (<tick N>, N at least the pause), and
// every line it is told.
const Case kCases[] = {
    {"NamePromptRefusesAName", false,
     "<tick 5>x<tick 5>TO<tick 5>WN,X<Enter><tick 5>TOWN<Enter><tick 5><Esc>",
     {"TRAXEL Railroad Route Builder", "(C) TRAXEL project contributors", "Press any key to continue.....",
      "ENTER LAYOUT NAME ?",
      // Typing: the words it added; then the refused name scrolls up.
      "TO", "ENTER LAYOUT NAME ? TOWN,X", "?Redo from start", "ENTER LAYOUT NAME ?", "Sketch of TOWN",
      "At column 1, row 1, pen up", "STOP in sketch editor"}},
    {"SketchSaysTheCursorWhereAMoveRunEnds", false,
     "x<tick 5>TOWN<Enter><tick 5><Right><Right><Right><tick 5>D<tick 5><Down><Down><Right><tick 5>E<tick 5>"
     "U<Right><tick 5><Esc>",
     {"ENTER LAYOUT NAME ?", "Sketch of TOWN", "At column 1, row 1, pen up", "At column 4, row 1, pen up",
      "At column 4, row 1, pen down", "At column 5, row 3, pen down",
      // E takes the last move back.
      "At column 4, row 3, pen down", "At column 5, row 3, pen up", "STOP in sketch editor"}},
    {"PlacementsRefusedAndAccepted", false,
     "x<tick 5>TOWN<Enter><tick 5>D<Right><Right><Right><Right><Right><Right><Right><Right><tick 5>:<tick 5>"
     "1<tick 5><Down>2<tick 5>2<tick 5><Up><Right><Right><Right><Right><Right><Right><Right><Right>2<tick 5>"
     "<Left><Left><Left><Left>2<tick 5><Esc><tick 5>1<tick 5>:<tick 5>",
     {"ENTER LAYOUT NAME ?", "Sketch of TOWN", "At column 1, row 1, pen up", "At column 9, row 1, pen down",
      // The phase starts with no train placed, as Esc does, and its beep.
      "Beep", "PLACE TRAINS", "At column 1, row 1, track", "Train 1 placed at column 1, row 1",
      "At column 1, row 2, no track", "Train 2 not placed: no track here",
      // The same key refused again is said again.
      "Train 2 not placed: no track here", "At column 9, row 1, track", "Train 2 placed at column 9, row 1",
      "At column 5, row 1, track", "Train 2 not placed: no room for its cars on straight track from here", "Beep",
      "At column 1, row 1, track", "Train 1 taken off", "Train 2 taken off", "Train 1 placed at column 1, row 1",
      "Laying track for TOWN"}},
    {"MenuCatalogueRouteSpeedsAndSwitches", true,
     "<tick 5>L<tick 5>B<tick 5>RNOPE<Enter><tick 5>RYARD<Enter><tick 5><F1><tick 3><F1><F3><tick 5>"
     "<F4><F4><tick 5>A<tick 5>AB<tick 5><Esc><tick 5>Q",
     kMenu +
         std::vector<std::string>{"List of all RR files on diskette", "Select diskette drive ID (A/B/C/D)", "FIGURE8",
                                  "MAINLINE", "YARD", "Key in the route name then press ENTER",
                                  "Unknown route, re-enter \"R\", \"L\" or \"Q\"", "RNOPE"} +
         routeLoaded("YARD", "trains 1, 2, 3, 4, 5", "A, B, C, D, E, F, G") +
         // Two keys within the pause are said once, as they left the train.
         std::vector<std::string>{"Train 1 speed +2", "Train 2 speed +1", "Train 2 speed -1",
                                  "Switch A set to the right", "Switch A set to the left",
                                  "Switch B set to the right"} +
         kMenu},
    {"TrainStoppedByAnother", true, "RFIGURE8<Enter><tick 5><F1><F1><F1><F3><tick 600><Esc>Q",
     routeLoaded("FIGURE8", "trains 1, 2", "A, B") +
         // Train 1 catches up with train 2 and follows it: said once.
         std::vector<std::string>{"Train 1 speed +3", "Train 2 speed +1", "Train 1 waits: the track ahead is held"}},
    {"TrainAtADeadEnd", true, "RYARD<Enter><tick 5><F6><tick 600><F5><tick 5><Esc>Q",
     routeLoaded("YARD", "trains 1, 2, 3, 4, 5", "A, B, C, D, E, F, G") +
         std::vector<std::string>{"Train 3 speed -1", "Train 3 stands at a dead end", "Train 3 speed 0"}},
    // A minute of a train running alone says nothing of its running.
    {"AMinuteOfRunningSaysOnlyWhatChanged", true, "RMAINLINE<Enter><tick 5><F1><tick 1092><Esc>Q",
     routeLoaded("MAINLINE", "trains 1, 2, 3", "A, B, C, D, E, F") + std::vector<std::string>{"Train 1 speed +1"}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Describe : public testing::TestWithParam<Case> {};

TEST_P(Describe, SaysTheseLines) {
  const Case& c = GetParam();
  const fs::path dir = withDemoRoutes("describe");
  const ProgramRun run = runIn(dir, c.runner ? TRAXEL_RUNNER : TRAXEL_BUILDER, c.script, "--describe");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, lines(c.said));
}

INSTANTIATE_TEST_SUITE_P(KeyScripts, Describe, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The same lines in a file, and the snapshots, the recording and the route
// file byte for byte as without announcements.
TEST(Describe, ChangesNoSnapshotRecordingOrRouteFile) {
  const std::string script =
      "<tick 5>x<snap a>TOWN<Enter><tick 5>D<Right><Right><Right><Down><Down><snap b><tick 5>:1<tick 5><snap c>:";
  const fs::path quiet = withDemoRoutes("quiet");
  const fs::path told = withDemoRoutes("told");
  const ProgramRun without = runIn(quiet, TRAXEL_BUILDER, script, "--record run.gif");
  const ProgramRun with = runIn(told, TRAXEL_BUILDER, script, "--record run.gif --describe said.txt");
  EXPECT_EQ(without.status, 0);
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(with.out, "");
  EXPECT_NE(testing_support::readFile(told / "said.txt").find("Train 1 placed at column 1, row 1"), std::string::npos);
  for (const char* file : {"a.pbm", "a.txt", "b.pbm", "b.txt", "c.pbm", "c.txt", "run.gif", "TOWN.RR"}) {
    const std::string expected = testing_support::readFile(quiet / file);
    EXPECT_FALSE(expected.empty()) << file;
    EXPECT_EQ(testing_support::readFile(told / file), expected) << file;
  }
}

// --speak says the lines --describe writes, through the speech service's
// library, loaded when asked (here a stand-in that writes what it is told
// to say, each line after its priority: 3, text said in order).
TEST(Speak, SaysTheLinesDescribeWrites) {
  const fs::path dir = withDemoRoutes("speak");
  const std::string script = "<tick 5>RFIGURE8<Enter><tick 5><F1><tick 5>A<tick 5><Esc><tick 5>Q";
  const ProgramRun described = runIn(dir, TRAXEL_RUNNER, script, "--describe");
  const std::string speech = (dir / "speech.txt").string();
  const ProgramRun spoken =
      runIn(dir, TRAXEL_RUNNER, script, "--speak",
            "TRAXEL_FAKE_SPEECH='" + speech + "' LD_LIBRARY_PATH='" + TRAXEL_FAKE_SPEECH_DIR + "'");
  EXPECT_EQ(spoken.status, 0);
  std::string expected;
  for (size_t at = 0, end; (end = described.out.find('\n', at)) != std::string::npos; at = end + 1) {
    expected += "3 " + described.out.substr(at, end + 1 - at);
  }
  EXPECT_NE(expected.find("3 Switch A set to the right\n"), std::string::npos);
  EXPECT_EQ(testing_support::readFile(speech), expected);
}

// Without the service the program does not start: one line and status 2.
TEST(Speak, WithoutTheServiceTheProgramDoesNotStart) {
  const fs::path dir = withDemoRoutes("no-speech");
  const std::string script = "Q";
  // The stand-in connects to nothing when TRAXEL_FAKE_SPEECH is unset.
  const ProgramRun run = runIn(dir, TRAXEL_RUNNER, script, "--speak",
                               std::string("LD_LIBRARY_PATH='") + TRAXEL_FAKE_SPEECH_DIR + "'", true);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "runner: --speak cannot reach the speech service (is speech-dispatcher running?)\n");
}

TEST(Speak, ALibraryThatIsMissingOrNotTheServicesIsOneClearLine) {
  std::string error;
  host::Speech missing;
  EXPECT_FALSE(missing.open("test", error, "libtraxel-no-such-speech.so.9"));
  EXPECT_EQ(error, "--speak needs speech-dispatcher's library libtraxel-no-such-speech.so.9 "
                   "(Debian: apt install speech-dispatcher)");
  host::Speech other;
  EXPECT_FALSE(other.open("test", error, "libm.so.6"));
  EXPECT_EQ(error, "--speak: libm.so.6 lacks the calls of speech-dispatcher's client");
}

}  // namespace
