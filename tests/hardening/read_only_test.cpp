// A route file the builder may not write: a write-protected directory or
// file, and a read-only disk. The builder ends with the platform's message
// before the sketch starts, so no sketch is drawn in vain, and every file
// keeps what it held. The runner, which only reads, loads from them all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_support.h"

namespace hardening {
namespace {

struct ProtectionCase {
  const char* name;
  mode_t directoryMode;
  int fileMode;  // -1: no route file of that name
};

void PrintTo(const ProtectionCase& c, std::ostream* os) { *os << c.name; }

class WriteProtected : public testing::TestWithParam<ProtectionCase> {};

// Permission bits count only for a user other than root: as root the child
// becomes the user nobody first.
TEST_P(WriteProtected, BuilderStopsAtOnceWithItsMessageAndTheFileKept) {
  const ProtectionCase& c = GetParam();
  const fs::path dir = openDirectory(std::string("read-only-") + c.name);
  const std::string old = oldRouteBytes(12);
  if (c.fileMode >= 0) {
    writeFile(dir / "ROUTE.RR", old);
    ::chmod((dir / "ROUTE.RR").c_str(), static_cast<mode_t>(c.fileMode));
  }
  ::chmod(dir.c_str(), c.directoryMode);

  const ChildRun run = runBuilder(typicalRoadKeys("ROUTE"), dir, dropRoot);
  ::chmod(dir.c_str(), 0777);
  ASSERT_TRUE(run.finished) << "the builder hung or died";
  ASSERT_FALSE(run.skipped) << run.message;
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.message, "Path/File access error");
  EXPECT_NE(run.screen.find("Path/File access error"), std::string::npos) << run.screen;
  EXPECT_EQ(run.log.find("mode 6"), std::string::npos) << "the sketch started all the same";
  if (c.fileMode >= 0) {
    ASSERT_EQ(run.files.size(), 1u);
    EXPECT_EQ(run.files[0].bytes, old);
  } else {
    EXPECT_TRUE(run.files.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Protections, WriteProtected,
    testing::Values(ProtectionCase{"NewNameInProtectedDirectory", 0555, -1},
                    ProtectionCase{"WritableFileInProtectedDirectory", 0555, 0666},
                    ProtectionCase{"ProtectedFileInWritableDirectory", 0777, 0444}),
    [](const testing::TestParamInfo<ProtectionCase>& info) { return std::string(info.param.name); });

// A shared folder (writable by all, with the sticky bit, as /tmp is) lets
// only a file's owner, the folder's owner or root replace a file in it,
// whatever the file's own mode. The builder makes its new content beside
// the file and renames it over the file, so a file it may write but not
// replace is refused when its name is accepted, before the sketch, never
// after the user's work. The user is "nobody"; another user owns what is
// not theirs.
struct SharedFolderCase {
  const char* name;
  bool folderIsTheUsers;
  bool fileIsTheUsers;
  bool asRoot;  // the builder runs as root, who may replace any file
  bool refused;
};

void PrintTo(const SharedFolderCase& c, std::ostream* os) { *os << c.name; }

class SharedFolder : public testing::TestWithParam<SharedFolderCase> {};

constexpr uid_t kNobody = 65534;
constexpr uid_t kAnotherUser = 12345;

TEST_P(SharedFolder, ARefusedReplacementComesBeforeTheSketch) {
  const SharedFolderCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's file and folder needs root";
  const fs::path dir = openDirectory(std::string("shared-") + c.name);
  const std::string old = oldRouteBytes(12);
  writeFile(dir / "ROUTE.RR", old);
  ASSERT_EQ(::chmod((dir / "ROUTE.RR").c_str(), 0666), 0);
  ASSERT_EQ(::chown((dir / "ROUTE.RR").c_str(), c.fileIsTheUsers ? kNobody : kAnotherUser, 0), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
  ASSERT_EQ(::chown(dir.c_str(), c.folderIsTheUsers ? kNobody : 0, 0), 0);

  const ChildRun run = runBuilder(typicalRoadKeys("ROUTE"), dir, c.asRoot ? ChildSetUp() : ChildSetUp(dropRoot));
  ASSERT_TRUE(run.finished) << "the builder hung or died";
  ASSERT_FALSE(run.skipped) << run.message;
  ASSERT_EQ(run.files.size(), 1u) << "a file left beside the route file";
  if (c.refused) {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.message, "Path/File access error");
    EXPECT_EQ(run.log.find("mode 6"), std::string::npos) << "the sketch started all the same";
    EXPECT_EQ(run.files[0].bytes, old);
  } else {
    EXPECT_EQ(run.exitStatus, 0) << run.message;
    EXPECT_EQ(run.files[0].size, 42u * 28) << "the route was not written";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, SharedFolder,
    testing::Values(SharedFolderCase{"AnotherUsersFile", false, false, false, true},
                    SharedFolderCase{"TheUsersOwnFile", false, true, false, false},
                    SharedFolderCase{"AnotherUsersFileInTheUsersFolder", true, false, false, false},
                    SharedFolderCase{"AnotherUsersFileAsRoot", false, false, true, false}),
    [](const testing::TestParamInfo<SharedFolderCase>& info) { return std::string(info.param.name); });

// A read-only disk holds even against root.
TEST(ReadOnlyDisk, BuilderStopsAtOnceAndTheRunnerStillLoads) {
  const fs::path dir = openDirectory("read-only-disk");
  std::string route;
  {
    const fs::path source = openDirectory("read-only-disk-source");
    const ChildRun built = runBuilder(typicalRoadKeys("ROAD"), source);
    ASSERT_TRUE(built.finished && built.exitStatus == 0) << built.message;
    route = built.files.at(0).bytes;
  }
  const std::string old = oldRouteBytes(12);
  auto readOnlyDisk = [&] {
    return mountSmallDisk(dir, 64, true, [&] {
      writeFile(dir / "ROUTE.RR", old);
      writeFile(dir / "ROAD.RR", route);
    });
  };

  for (const char* name : {"ROUTE", "NEWNAME"}) {
    SCOPED_TRACE(name);
    const ChildRun run = runBuilder(typicalRoadKeys(name), dir, readOnlyDisk);
    ASSERT_TRUE(run.finished) << "the builder hung or died";
    if (run.skipped) GTEST_SKIP() << "no read-only disk can be mounted here (" << run.message << ")";
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.message, "Path/File access error");
    EXPECT_EQ(run.log.find("mode 6"), std::string::npos) << "the sketch started all the same";
    ASSERT_EQ(run.files.size(), 2u);
    EXPECT_EQ(run.files[0].bytes, route);
    EXPECT_EQ(run.files[1].bytes, old);
  }

  const ChildRun loaded = runRunner("RROAD<Enter><F1><tick 5><Esc>Q", dir, readOnlyDisk);
  ASSERT_TRUE(loaded.finished);
  ASSERT_FALSE(loaded.skipped) << loaded.message;
  EXPECT_EQ(loaded.exitStatus, 0);
  EXPECT_NE(loaded.log.find("mode 6"), std::string::npos) << "the route was not loaded";
}

}  // namespace
}  // namespace hardening
