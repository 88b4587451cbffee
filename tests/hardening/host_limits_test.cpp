// The programs as a user starts them, under the limits a host sets: a
// file-size limit, a full disk, a memory limit. None of them ends a program
// by a signal or an exception: the builder ends with "Disk full" (1) and
// its old file whole; a log or a recording that cannot be written is said
// in one line as it happens, the program goes on and ends with 2, and the
// recording is not left torn; a key script that cannot be held is exit 2
// with one line.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

#include "fault_support.h"
#include "support/test_host.h"

namespace hardening {
namespace {

// Files may grow to the limit and no further (ulimit -f); the signal that
// a write past it raises is left as a user's shell leaves it.
ChildSetUp fileSizeLimit(rlim_t bytes) {
  return [bytes] {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("setrlimit failed");
  };
}

std::string demoRoute(const char* name) {
  return testing_support::readFile(fs::path(TRAXEL_DEMO_ROUTES_DIR) / (std::string(name) + ".RR"));
}

// The runner's session on the demo route MAINLINE: trains set going and
// left to run, so that the recording grows.
const char kRunnerSession[] = "RMAINLINE<Enter><F1><F1><F3><F3><F5><tick 400><Esc>Q";

void expectOneLine(const ProcessRun& run, const std::string& wanted) {
  std::vector<std::string> lines;
  for (const std::string& line : textLines(run.errors)) {
    // AddressSanitizer's own note of an allocation it refused (see memoryLimit).
    if (line.rfind("==", 0) == 0 && line.find("WARNING: AddressSanitizer failed to allocate") != std::string::npos) continue;
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 1u) << run.errors;
  EXPECT_NE(lines[0].find(wanted), std::string::npos) << run.errors;
}

struct LimitCase {
  const char* name;
  bool builder;         // the builder with the typical road, else the runner's session
  int oldRecords;       // builder: the old route file's records, -1 for none
  const char* option;   // runner: "--log" or "--record", or ""
  rlim_t limitBytes;
  int status;           // the exit status expected
  const char* message;  // the one line on standard error
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class FileSizeLimitOnTheProgram : public testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimitOnTheProgram, EndsWithItsStatusAndLeavesNoFileTorn) {
  const LimitCase& c = GetParam();
  const fs::path outer = openDirectory(std::string("limit-") + c.name);
  const fs::path dir = outer / "drive";
  fs::create_directories(dir);
  std::vector<std::string> argv;
  std::string old;
  if (c.builder) {
    writeFile(outer / "keys", typicalRoadKeys("ROUTE"));
    if (c.oldRecords >= 0) {
      old = oldRouteBytes(c.oldRecords);
      writeFile(dir / "ROUTE.RR", old);
    }
    argv = {kBuilderProgram, "--keys", (outer / "keys").string()};
  } else {
    writeFile(outer / "keys", kRunnerSession);
    writeFile(dir / "MAINLINE.RR", demoRoute("MAINLINE"));
    argv = {kRunnerProgram, "--keys", (outer / "keys").string(), c.option, c.option == std::string("--log") ? "log" : "rec.gif"};
  }

  const ProcessRun run = runProcess(argv, dir, fileSizeLimit(c.limitBytes));
  ASSERT_FALSE(run.skipped) << run.message;
  ASSERT_TRUE(run.finished) << "the program hung";
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, c.status) << run.errors;
  expectOneLine(run, c.message);
  if (c.builder) {
    // The old content whole (a new file stays empty), and nothing beside it.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"ROUTE.RR"});
    EXPECT_EQ(testing_support::readFile(dir / "ROUTE.RR"), old);
  } else if (c.option == std::string("--record")) {
    EXPECT_EQ(entries(dir), std::vector<std::string>{"MAINLINE.RR"}) << "the torn recording was left";
  } else {
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"MAINLINE.RR", "log"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimitOnTheProgram,
    testing::Values(
        // ulimit -f 1 under an old route file that cannot even be copied.
        LimitCase{"BuilderOverAnOldFile", true, 60, "", 1024, 1, "Disk full"},
        LimitCase{"BuilderNewFile", true, -1, "", 600, 1, "Disk full"},
        LimitCase{"RunnerRecording", false, 0, "--record", 4096, 2, "cannot write recording 'rec.gif'"},
        LimitCase{"RunnerLog", false, 0, "--log", 0, 2, "cannot write log file 'log'"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A disk that fills: the log's first line does not fit, or the recording
// outgrows the room. The program goes on to its end and says so in one line.
struct FullDiskCase {
  const char* name;
  const char* option;
  int diskKilobytes;
  bool fillFirst;  // no room left at all when the program starts
  const char* message;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDiskForHostFiles : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDiskForHostFiles, SaidAsItHappensAndStatus2) {
  const FullDiskCase& c = GetParam();
  const fs::path outer = openDirectory(std::string("full-host-files-") + c.name);
  const fs::path dir = outer / "drive";
  fs::create_directories(dir);
  writeFile(outer / "keys", kRunnerSession);
  const std::string route = demoRoute("MAINLINE");
  ASSERT_FALSE(route.empty());
  const std::string file = c.option == std::string("--log") ? "log" : "rec.gif";
  // What the disk holds after the run, seen from inside the child's mount.
  const fs::path seen = outer / "seen";
  const ProcessRun run = runProcess(
      {"/bin/sh", "-c", std::string("\"$0\" \"$@\"; status=$?; ls -A > ../seen; exit $status"), kRunnerProgram,
       "--keys", (outer / "keys").string(), c.option, file},
      dir, [&] {
        return mountSmallDisk(dir, c.diskKilobytes, false, [&] {
          writeFile(dir / "MAINLINE.RR", route);
          if (c.fillFirst) {
            std::ofstream filler(dir / "FILLER", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), block.size())) {
            }
          }
        });
      });
  if (run.skipped) GTEST_SKIP() << "no small disk can be mounted here (" << run.message << ")";
  ASSERT_TRUE(run.finished) << "the program hung";
  EXPECT_EQ(run.exitStatus, 2) << run.errors;
  expectOneLine(run, c.message);
  const std::string left = testing_support::readFile(seen);
  if (c.option == std::string("--record")) {
    EXPECT_EQ(left.find("rec.gif"), std::string::npos) << "the torn recording was left:\n" << left;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FullDiskForHostFiles,
    testing::Values(FullDiskCase{"LogOnAFullDisk", "--log", 64, true, "cannot write log file 'log'"},
                    FullDiskCase{"RecordingOutgrowsTheDisk", "--record", 16, false,
                                 "cannot write recording 'rec.gif'"}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// A memory limit: ulimit -v 1000000, as a user sets it. A program built
// with AddressSanitizer cannot start under an address-space limit; its
// allocator is given a limit of its own instead, and told to report running
// out as a failed allocation, as the C library does under the limit.
struct MemoryLimit {
  ChildSetUp setUp;
  std::vector<std::string> environment;
};

MemoryLimit memoryLimit() {
  if (builtWithAddressSanitizer()) {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string value = options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string();
    return {{}, {"ASAN_OPTIONS=" + value + "allocator_may_return_null=1:max_allocation_size_mb=64"}};
  }
  return {[] {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t{1000000} * 1024;
            return setrlimit(RLIMIT_AS, &limit) == 0 ? std::string() : std::string("setrlimit failed");
          },
          {}};
}

TEST(KeyScriptUnderAMemoryLimit, AnEndlessScriptIsStatus2WithOneLine) {
  const fs::path dir = openDirectory("memory-endless");
  const MemoryLimit limit = memoryLimit();
  const ProcessRun run = runProcess({kRunnerProgram, "--keys", "/dev/zero"}, dir, limit.setUp, limit.environment, 120s);
  ASSERT_FALSE(run.skipped) << run.message;
  ASSERT_TRUE(run.finished) << "the program hung";
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, 2) << run.errors;
  expectOneLine(run, "key script '/dev/zero' is too large to hold in memory");
}

TEST(KeyScriptUnderAMemoryLimit, ATenMegabyteScriptRuns) {
  const fs::path dir = openDirectory("memory-ten");
  {
    // Q ends the runner at its menu; the rest is held all the same.
    std::ofstream keys(dir / "keys", std::ios::binary);
    keys << "Q";
    const std::string line(1 << 20, 'x');
    for (int i = 0; i < 10; ++i) keys << line;
  }
  const MemoryLimit limit = memoryLimit();
  const ProcessRun run = runProcess({kRunnerProgram, "--keys", "keys"}, dir, limit.setUp, limit.environment, 120s);
  ASSERT_FALSE(run.skipped) << run.message;
  ASSERT_TRUE(run.finished) << "the program hung";
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace hardening
