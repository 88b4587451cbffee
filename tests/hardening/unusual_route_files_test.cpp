// Route files that are no plain files, that go away between the catalogue
// and the load, or that are huge: the runner shows its failure message or
// loads what the file holds, the builder ends with the platform's message
// or writes its route, nothing hangs, and no file that was there is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/route_records.h"
#include "fault_support.h"
#include "support/test_host.h"

namespace hardening {
namespace {

constexpr char kFailureText[] = " Unknown route, re-enter \"R\", \"L\" or \"Q\"";

// The typical road's route file, as the builder writes it.
std::string typicalRoadRoute() {
  const fs::path dir = openDirectory("special-road");
  const ChildRun run = runBuilder(typicalRoadKeys("ROAD"), dir);
  return run.finished && run.exitStatus == 0 && run.files.size() == 1 ? run.files[0].bytes : std::string();
}

struct SpecialCase {
  const char* name;
  void (*make)(const fs::path& file);
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

void makeDirectory(const fs::path& file) {
  fs::create_directories(file);
  writeFile(file / "INSIDE.RR", "kept");
}
void makeFifo(const fs::path& file) { ::mkfifo(file.c_str(), 0666); }
void makeLinkToFifo(const fs::path& file) {
  ::mkfifo((file.parent_path() / "fifo").c_str(), 0666);
  fs::create_symlink("fifo", file);
}
void makeDanglingLink(const fs::path& file) { fs::create_symlink("nowhere", file); }

class SpecialRouteFile : public testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialRouteFile, CatalogueLeavesItOutAndTheLoadFailsWithTheMessage) {
  const fs::path dir = openDirectory(std::string("special-runner-") + GetParam().name);
  GetParam().make(dir / "ROUTE.RR");
  const std::vector<std::string> before = entries(dir);

  // The script ends at the menu keys after the failed load, so the screen
  // still shows the catalogue and the message.
  const ChildRun run = runRunner("LA<tick 1>ROUTE<Enter>", dir, {}, {}, 20s);
  ASSERT_TRUE(run.finished) << "the runner hung or died";
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(screenRow(run.screen, 2), "") << "listed:\n" << run.screen;
  EXPECT_EQ(screenRow(run.screen, 22).substr(9), kFailureText) << run.screen;
  EXPECT_EQ(run.log.find("mode 6"), std::string::npos) << "a route was loaded";
  EXPECT_EQ(entries(dir), before);
}

TEST_P(SpecialRouteFile, BuilderEndsWithItsMessageAndLeavesItAsItWas) {
  const fs::path dir = openDirectory(std::string("special-builder-") + GetParam().name);
  GetParam().make(dir / "ROUTE.RR");
  const std::vector<std::string> before = entries(dir);
  const ChildRun run = runBuilder(typicalRoadKeys("ROUTE"), dir, {}, 20s);
  ASSERT_TRUE(run.finished) << "the builder hung or died";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_FALSE(run.message.empty());
  EXPECT_NE(run.screen.find(run.message), std::string::npos) << run.screen;
  EXPECT_EQ(run.log.find("mode 6"), std::string::npos) << "the sketch started all the same";
  EXPECT_EQ(entries(dir), before);
  if (fs::is_directory(dir / "ROUTE.RR")) {
    EXPECT_EQ(testing_support::readFile(dir / "ROUTE.RR" / "INSIDE.RR"), "kept");
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialRouteFile,
                         testing::Values(SpecialCase{"Directory", makeDirectory}, SpecialCase{"Fifo", makeFifo},
                                         SpecialCase{"LinkToAFifo", makeLinkToFifo},
                                         SpecialCase{"DanglingLink", makeDanglingLink}),
                         [](const testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

// A route file that is a symbolic link to a file outside the drive's
// folder is taken for a name that reaches outside: the runner neither lists
// nor loads it, and the builder refuses the name, so the outside file's
// bytes never end up in a layout. A link within the folder is followed.
TEST(LinkOutOfTheDrive, NotListedNotLoadedAndRefusedByTheBuilder) {
  const fs::path outer = openDirectory("link-out");
  const fs::path drive = outer / "drive";
  fs::create_directories(drive);
  fs::create_directories(outer / "outside");
  const std::string secret = typicalRoadRoute();
  ASSERT_FALSE(secret.empty());
  writeFile(outer / "outside" / "SECRET.RR", secret);
  fs::create_symlink("../outside/SECRET.RR", drive / "OUT.RR");
  writeFile(drive / "REAL.RR", secret);
  fs::create_symlink("REAL.RR", drive / "IN.RR");

  const ChildRun listed = runRunner("LA<tick 1>OUT<Enter>", drive, {}, {}, 20s);
  ASSERT_TRUE(listed.finished) << "the runner hung or died";
  EXPECT_EQ(screenRow(listed.screen, 2), "IN") << listed.screen;
  EXPECT_EQ(screenRow(listed.screen, 3), "REAL") << listed.screen;
  EXPECT_EQ(screenRow(listed.screen, 22).substr(9), kFailureText) << listed.screen;
  EXPECT_EQ(listed.log.find("mode 6"), std::string::npos) << "the outside route was loaded";

  const ChildRun inside = runRunner("RIN<Enter><tick 2><Esc>Q", drive, {}, {}, 20s);
  ASSERT_TRUE(inside.finished);
  EXPECT_EQ(inside.exitStatus, 0);
  EXPECT_NE(inside.log.find("mode 6"), std::string::npos) << "the link within the drive was not followed";

  const ChildRun built = runBuilder(typicalRoadKeys("OUT"), drive, {}, 20s);
  ASSERT_TRUE(built.finished) << "the builder hung or died";
  EXPECT_EQ(built.exitStatus, 1);
  EXPECT_EQ(built.message, "Bad file name");
  EXPECT_EQ(built.log.find("mode 6"), std::string::npos) << "the sketch started";
  EXPECT_TRUE(fs::is_symlink(drive / "OUT.RR")) << "the link was replaced";
  EXPECT_EQ(testing_support::readFile(outer / "outside" / "SECRET.RR"), secret);
  EXPECT_EQ(entries(outer / "outside"), std::vector<std::string>{"SECRET.RR"});
}

// A route file that cannot be read: the runner fails to load it.
TEST(UnreadableRouteFile, RunnerShowsItsFailureMessage) {
  const fs::path dir = openDirectory("special-unreadable");
  writeFile(dir / "ROUTE.RR", typicalRoadRoute());
  ::chmod((dir / "ROUTE.RR").c_str(), 0);
  const ChildRun run = runRunner("RROUTE<Enter>", dir, dropRoot, {}, 20s);
  ASSERT_TRUE(run.finished);
  ASSERT_FALSE(run.skipped) << run.message;
  EXPECT_EQ(screenRow(run.screen, 22).substr(9), kFailureText);
}

// What happens to the file between the catalogue listing it and the load.
struct ChangeCase {
  const char* name;
  void (*change)(const fs::path& file);
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedAfterTheCatalogue : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAfterTheCatalogue, LoadFailsWithTheFailureMessage) {
  const fs::path dir = openDirectory(std::string("changed-") + GetParam().name);
  writeFile(dir / "ROUTE.RR", typicalRoadRoute());
  const fs::path file = dir / "ROUTE.RR";
  bool changed = false;
  // The catalogue is on the screen, with the name prompt under it, while
  // the runner waits for the name: the file changes there.
  auto watcher = [&](const pc::Screen& screen) {
    if (changed || screen.charAt(2, 0) != 'R' || screen.charAt(24, 9) != 'K') return;
    GetParam().change(file);
    changed = true;
  };
  const ChildRun run = runRunner("LA<tick 1>ROUTE<Enter>", dir, {}, watcher, 20s);
  ASSERT_TRUE(run.finished) << "the runner hung or died";
  EXPECT_EQ(screenRow(run.screen, 2), "ROUTE") << "the catalogue did not list the route\n" << run.screen;
  EXPECT_EQ(screenRow(run.screen, 22).substr(9), kFailureText) << run.screen;
  EXPECT_EQ(run.log.find("mode 6"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedAfterTheCatalogue,
    testing::Values(ChangeCase{"Deleted", [](const fs::path& f) { fs::remove(f); }},
                    ChangeCase{"Emptied", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); }},
                    ChangeCase{"ReplacedByADirectory",
                               [](const fs::path& f) {
                                 fs::remove(f);
                                 fs::create_directory(f);
                               }},
                    ChangeCase{"ReplacedByAFifo",
                               [](const fs::path& f) {
                                 fs::remove(f);
                                 ::mkfifo(f.c_str(), 0666);
                               }}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening
