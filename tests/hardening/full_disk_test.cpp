// A disk that fills while the builder writes its route file: the builder
// ends with the platform's "Disk full", the route file of that name keeps
// what it held before (a new one stays empty), and nothing is left beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "fault_support.h"
#include "sketches.h"

namespace hardening {
namespace {

struct SizeLimitCase {
  const char* name;
  int oldRecords;  // -1: no route file of that name yet
  rlim_t limitBytes;
};

void PrintTo(const SizeLimitCase& c, std::ostream* os) { *os << c.name; }

class FileSizeLimit : public testing::TestWithParam<SizeLimitCase> {};

// Files may grow to the limit and no further, as on a disk with that much room.
// The builder's logic runs here in the test's child, not as the program, so
// the child sets SIGXFSZ aside as the program's main does for itself; the
// program as a user starts it, with the signal as a shell leaves it, is
// tested in host_limits_test.cpp.
ChildSetUp limitFileSize(rlim_t bytes) {
  return [bytes] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("setrlimit failed");
  };
}

TEST_P(FileSizeLimit, BuilderEndsWithDiskFullAndTheOldFileWhole) {
  const SizeLimitCase& c = GetParam();
  const fs::path dir = openDirectory(std::string("full-disk-") + c.name);
  const std::string old = c.oldRecords >= 0 ? oldRouteBytes(c.oldRecords) : "";
  if (c.oldRecords >= 0) writeFile(dir / "ROUTE.RR", old);

  // The typical road: 42 records, 1176 bytes.
  const ChildRun run = runBuilder(typicalRoadKeys("ROUTE"), dir, limitFileSize(c.limitBytes));
  ASSERT_TRUE(run.finished) << "the builder hung or died";
  ASSERT_FALSE(run.skipped) << run.message;
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.message, "Disk full");
  EXPECT_NE(run.screen.find("Disk full"), std::string::npos) << run.screen;
  EXPECT_NE(run.log.find("exit 1"), std::string::npos);
  // The file exists from the moment the name was entered, and holds what it held.
  ASSERT_EQ(run.files.size(), 1u) << "a file left beside the route file";
  EXPECT_EQ(run.files[0].name, "ROUTE.RR");
  EXPECT_EQ(run.files[0].bytes, old);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    testing::Values(SizeLimitCase{"NewFileNoRoomAtAll", -1, 0}, SizeLimitCase{"NewFileRoomForOneRecord", -1, 28},
                    SizeLimitCase{"NewFileOneByteShort", -1, 1175},
                    SizeLimitCase{"OldFileCannotEvenBeCopied", 10, 100},
                    SizeLimitCase{"OldFileCopiedThenFull", 10, 600},
                    SizeLimitCase{"LongerOldFileOneByteShort", 60, 60 * 28 - 1}),
    [](const testing::TestParamInfo<SizeLimitCase>& info) { return std::string(info.param.name); });

TEST(FileSizeLimitRoom, RouteThatJustFitsIsWrittenWhole) {
  const fs::path dir = openDirectory("full-disk-just-fits");
  writeFile(dir / "ROUTE.RR", oldRouteBytes(10));
  const ChildRun run = runBuilder(typicalRoadKeys("ROUTE"), dir, limitFileSize(42 * 28));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitStatus, 0) << run.message;
  ASSERT_EQ(run.files.size(), 1u);
  EXPECT_EQ(run.files[0].size, 42u * 28);
}

// A small disk of its own, mounted for the builder alone: an old route file
// and another file on it, and room for a few pages more. The densest
// sketch's route (about a thousand records) does not fit.
TEST(SmallDisk, FillsWhileTheBuilderWritesAndKeepsEveryFileThatWasThere) {
  const fs::path dir = openDirectory("small-disk");
  const std::string old = oldRouteBytes(100);
  const std::string other(5 * 4096, 'x');
  int links = 0;
  SketchKeys sketch = densestSketch("ROUTE", links);
  sketch.keys("::");
  const ChildRun run = runBuilder(sketch.script(), dir, [&] {
    return mountSmallDisk(dir, 32, false, [&] {
      writeFile(dir / "ROUTE.RR", old);
      writeFile(dir / "OTHER.RR", other);
    });
  });
  ASSERT_TRUE(run.finished) << "the builder hung or died";
  if (run.skipped) GTEST_SKIP() << "no small disk can be mounted here (" << run.message
                                << "); the file size limits above stand for it";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.message, "Disk full");
  ASSERT_EQ(run.files.size(), 2u) << "a file left beside the route file";
  EXPECT_EQ(run.files[0].name, "OTHER.RR");
  EXPECT_EQ(run.files[0].bytes, other);
  EXPECT_EQ(run.files[1].name, "ROUTE.RR");
  EXPECT_EQ(run.files[1].bytes, old);
}

}  // namespace
}  // namespace hardening
