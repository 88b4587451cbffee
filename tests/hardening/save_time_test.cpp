// What the route file's name leads to at the moment of the save, when
// something was put in its place after the name was accepted: a FIFO, a
// symbolic link out of the drive or within it, nothing at all. The old
// content is read through a descriptor that follows no link and waits on
// nothing, and the link rule of the name entry holds at the save as well:
// nothing hangs, and no byte of a file outside the drive reaches a route.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_support.h"
#include "support/test_host.h"

namespace hardening {
namespace {

struct PlantCase {
  const char* name;
  // Puts something at the route file's path (drive/ROAD.RR), once the
  // sketch is up; outside is a file beside the drive's folder.
  void (*plant)(const fs::path& route, const fs::path& outside);
  int status;               // the builder's exit status
  const char* message;      // its failure message ("" when it saves)
  const char* routeHolder;  // the file in the drive that holds the new route ("" for none)
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

void plantFifo(const fs::path& route, const fs::path&) {
  fs::remove(route);
  ::mkfifo(route.c_str(), 0666);
}
void plantLinkOutside(const fs::path& route, const fs::path& outside) {
  fs::remove(route);
  fs::create_symlink(outside, route);
}
void plantRelativeLinkOutside(const fs::path& route, const fs::path& outside) {
  fs::remove(route);
  fs::create_symlink(fs::path("..") / outside.filename(), route);
}
void plantLinkInside(const fs::path& route, const fs::path&) {
  fs::remove(route);
  writeFile(route.parent_path() / "OTHER.RR", oldRouteBytes(3));
  fs::create_symlink("OTHER.RR", route);
}
void plantNothing(const fs::path& route, const fs::path&) { fs::remove(route); }

class PlantedAtTheSave : public testing::TestWithParam<PlantCase> {};

TEST_P(PlantedAtTheSave, TheSaveMeetsTheRulesOfTheNameEntry) {
  const PlantCase& c = GetParam();
  const fs::path outer = openDirectory(std::string("planted-") + c.name);
  const fs::path dir = outer / "drive";
  fs::create_directories(dir);
  const fs::path outside = outer / "secret.txt";
  // Mode 0600, bytes no route has: neither may reach a route file.
  const std::string secret(2000, 'S');
  writeFile(outside, secret);
  fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
  const std::string old = oldRouteBytes(60);
  writeFile(dir / "ROAD.RR", old);

  bool planted = false;
  const auto plantInTheSketch = [&](const pc::Screen& screen) {
    if (planted || screen.mode() != 6) return;
    planted = true;
    c.plant(dir / "ROAD.RR", outside);
  };
  const ChildRun run = runBuilder(typicalRoadKeys("ROAD"), dir, {}, 20s, plantInTheSketch);
  ASSERT_TRUE(run.finished) << "the builder hung or died at the save";
  EXPECT_EQ(run.exitStatus, c.status) << run.message;
  EXPECT_EQ(run.message, c.message);
  EXPECT_EQ(testing_support::readFile(outside), secret) << "the file outside the drive changed";
  for (const FileSeen& f : run.files) {
    // A link planted stays a link; the files are what the save wrote.
    if (fs::is_symlink(fs::symlink_status(dir / f.name))) continue;
    EXPECT_EQ(f.bytes.find('S'), std::string::npos) << f.name << " holds bytes of the file outside the drive";
    EXPECT_EQ(f.name.rfind('.', 0), std::string::npos) << "left beside the route: " << f.name;
  }
  if (std::string(c.routeHolder).empty()) return;
  const fs::path holder = dir / c.routeHolder;
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(holder))) << c.routeHolder;
  const std::string route = testing_support::readFile(holder);
  EXPECT_FALSE(route.empty());
  EXPECT_EQ(route.size() % 28, 0u) << "a route is a row of whole records";
  // The new route's mode is the old file's (or a new file's), never the
  // file outside's.
  struct stat info {};
  ASSERT_EQ(::stat(holder.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedAtTheSave,
    testing::Values(
        // The old content cannot be read without waiting for a writer.
        PlantCase{"Fifo", plantFifo, 1, "Path/File access error", ""},
        // The name entry would have refused these names.
        PlantCase{"LinkOutOfTheDrive", plantLinkOutside, 1, "Bad file name", ""},
        PlantCase{"RelativeLinkOutOfTheDrive", plantRelativeLinkOutside, 1, "Bad file name", ""},
        // The name entry would have followed this one.
        PlantCase{"LinkWithinTheDrive", plantLinkInside, 0, "", "OTHER.RR"},
        PlantCase{"Removed", plantNothing, 0, "", "ROAD.RR"}),
    [](const testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening
