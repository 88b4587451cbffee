// The builder program killed at random moments while it makes its route
// file, the old file of that name being there or not: afterwards the file
// holds the old content or the new, whole, never a mix of them; nothing
// but hidden new content is left beside it, and the next save of that name
// removes what the killed ones left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "fault_support.h"
#include "sketches.h"
#include "support/test_host.h"

namespace hardening {
namespace {

using Clock = std::chrono::steady_clock;

const fs::path kBuilder = fs::path(TRAXEL_BUILDER);

pid_t startBuilder(const fs::path& dir) { return startQuietly({kBuilder, "--keys", "../route.keys"}, dir); }

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool unfinished(const std::string& name) { return name.rfind(".ROUTE.RR.", 0) == 0; }

// True while the builder has new content open in the drive: a file there
// other than the route file (without a name where the file system allows,
// else a hidden one).
bool writing(pid_t pid, const fs::path& dir) {
  const std::string drive = fs::canonical(dir).string() + "/";
  const std::string route = drive + "ROUTE.RR";
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(it->path(), linkError).string();
    if (!linkError && target.rfind(drive, 0) == 0 && target != route) return true;
  }
  return false;
}

class KilledBuilder : public testing::TestWithParam<bool> {};

TEST_P(KilledBuilder, LeavesTheOldFileOrTheNewOneWholeNeverAMix) {
  const bool oldFileThere = GetParam();
  ASSERT_TRUE(fs::exists(kBuilder)) << "the builder program is not built at " << kBuilder;
  const fs::path outer = openDirectory(oldFileThere ? "killed-over-old" : "killed-new");
  const fs::path dir = outer / "drive";
  int switches = 0;
  SketchKeys sketch = combOfSwitches("ROUTE", switches);
  sketch.keys("::");
  writeFile(outer / "route.keys", sketch.script());

  // 4 MB of old content, so that the builder spends a while on the copy.
  std::string old;
  for (int i = 0; i < (4 << 20) / 28; ++i) old += oldRouteBytes(1 + i % 7).substr(0, 28);
  auto reset = [&] {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (oldFileThere) writeFile(dir / "ROUTE.RR", old);
  };

  // A whole run first: its file is the new content, and it shows how long
  // a run takes and how long the builder writes.
  reset();
  const auto start = Clock::now();
  const pid_t whole = startBuilder(dir);
  auto writingFrom = Clock::time_point();
  auto writingUntil = Clock::time_point();
  for (;;) {
    const bool begun = writing(whole, dir);
    if (writingFrom == Clock::time_point() && begun) writingFrom = Clock::now();
    if (writingFrom != Clock::time_point() && writingUntil == Clock::time_point() && !begun) {
      writingUntil = Clock::now();  // the new content took the old file's place
    }
    int status = 0;
    const pid_t ended = ::waitpid(whole, &status, WNOHANG);
    if (ended == whole) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the builder failed on its own";
      break;
    }
    std::this_thread::sleep_for(50us);
  }
  const auto runTime = Clock::now() - start;
  const auto writeTime = writingUntil == Clock::time_point() ? runTime / 10 : writingUntil - writingFrom;
  const std::string fresh = testing_support::readFile(dir / "ROUTE.RR");
  ASSERT_GT(fresh.size(), 28u * 100);
  if (oldFileThere) {
    ASSERT_EQ(fresh.size(), old.size());  // the old tail stays after the new records
  }

  std::mt19937 random(20261216);
  int keptOld = 0;
  int whollyNew = 0;
  int none = 0;
  int killedWhileWriting = 0;
  int totalLeftovers = 0;
  constexpr int kTrials = 24;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    reset();
    const pid_t pid = startBuilder(dir);
    if (trial % 2 == 0) {
      // Anywhere in the run, and a little after it.
      const auto at = std::chrono::duration_cast<std::chrono::microseconds>(runTime * 11 / 10);
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<long long>(0, at.count())(random)));
    } else {
      // Somewhere while it writes: from the moment the new content is begun.
      const auto giveUp = Clock::now() + runTime * 3;
      while (!writing(pid, dir) && Clock::now() < giveUp && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(20us);
      }
      const auto within = std::chrono::duration_cast<std::chrono::microseconds>(writeTime);
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<long long>(0, within.count())(random)));
    }
    const bool wasWriting = writing(pid, dir);
    ::kill(pid, SIGKILL);
    waitFor(pid);

    int leftovers = 0;
    for (const std::string& name : entries(dir)) {
      if (unfinished(name)) {
        ++leftovers;
      } else {
        EXPECT_EQ(name, "ROUTE.RR") << "a file left beside the route file";
      }
    }
    if (leftovers > 0 || wasWriting) ++killedWhileWriting;
    totalLeftovers += leftovers;
    if (!fs::exists(dir / "ROUTE.RR")) {
      EXPECT_FALSE(oldFileThere) << "the old route file is gone";
      ++none;
      continue;
    }
    const std::string now = testing_support::readFile(dir / "ROUTE.RR");
    if (now == fresh) {
      ++whollyNew;
    } else if (oldFileThere) {
      EXPECT_TRUE(now == old) << "neither the old content nor the new: " << now.size() << " bytes";
      ++keptOld;
    } else {
      // A new file exists from the moment the name is entered, empty.
      EXPECT_EQ(now.size(), 0u) << "a new file neither empty nor whole";
      ++keptOld;
    }
  }
  std::printf("killed %d times: %d old or empty, %d new, %d without a file; %d while writing, %d hidden files left\n",
              kTrials, keptOld, whollyNew, none, killedWhileWriting, totalLeftovers);
  // Over an old file the builder copies 4 MB before it writes a record, so
  // some kill always comes while it writes; a new file is written too fast
  // to be sure of that on every machine.
  if (oldFileThere) {
    EXPECT_GT(killedWhileWriting, 0) << "no kill came while the builder wrote";
  }

  // What killed saves left goes with the next save of that name: saves
  // killed while writing, one after the other, then a whole one.
  reset();
  for (int trial = 0; trial < 4; ++trial) {
    const pid_t pid = startBuilder(dir);
    const auto giveUp = Clock::now() + runTime * 3;
    while (!writing(pid, dir) && Clock::now() < giveUp && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      std::this_thread::sleep_for(20us);
    }
    ::kill(pid, SIGKILL);
    waitFor(pid);
  }
  // And one as a killed save leaves it where the file system has no unnamed files.
  writeFile(dir / ".ROUTE.RR.k1LLed", old);
  const pid_t last = startBuilder(dir);
  ASSERT_TRUE(WIFEXITED(waitFor(last)));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"ROUTE.RR"}) << "hidden files of killed saves are left";
  EXPECT_EQ(testing_support::readFile(dir / "ROUTE.RR"), fresh);
}

INSTANTIATE_TEST_SUITE_P(OldFile, KilledBuilder, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "There" : "NotThere");
                         });

}  // namespace
}  // namespace hardening
