// Route files that no builder writes: whatever the bytes, loading and
// running them must stay inside the tables and the screen and must end.
#include <gtest/gtest.h>

#include <random>

#include "runner/runner.h"
#include "support/test_host.h"
#include "tests/runner/shell/route_files.h"

namespace runner {
namespace {

using namespace runner_testing;
using testing_support::freshDirectory;
using testing_support::ScriptedPc;

// A record of words drawn mostly from the ranges a route file uses, now and
// then from the whole 16-bit range.
traxel::RecordBytes randomRecord(std::mt19937& random, int records) {
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_int_distribution<int> node(0, records + 2);
  std::uniform_int_distribution<int> coordinate(0, 660);
  traxel::RecordBytes bytes{};
  for (int w = 1; w <= 14; ++w) {
    const int k = kind(random);
    const int value = k == 0 ? any(random) : (k < 5 ? node(random) : coordinate(random));
    traxel::setRecordWord(bytes, w, static_cast<int16_t>(value));
  }
  return bytes;
}

TEST(DamagedRoutes, RandomFilesLoadAndRunWithoutHarm) {
  const fs::path dir = freshDirectory("damaged-random");
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> length(0, 70);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int records = length(random);
    std::string bytes;
    for (int r = 0; r < records; ++r) bytes += recordText(randomRecord(random, records));
    if (round % 3 == 0) bytes += std::string(28 * 2, '\0');  // a terminator somewhere
    for (int r = 0; r < 10; ++r) bytes += recordText(randomRecord(random, records));
    writeBytes(dir / "RANDOM.RR", bytes);

    ScriptedPc machine("RRANDOM<Enter><F1><F1><F3><S-F1><F5><F7><F9>ABCabc<tick 40><Esc>Q",
                       drivesAt(dir));
    auto state = freshState();
    EXPECT_EQ(machine.runWith([&](pc::Pc& pc) { runRunner(*state, pc); }), 0);
    EXPECT_LE(state->nodeCount, kNodeCapacity);
  }
}

}  // namespace
}  // namespace runner
