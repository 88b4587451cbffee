// Huge route files: the runner loads as much track as its table holds and
// ends the load in good time; the builder writes its route over a huge old
// file in good time, keeps the old file's tail, and a file that is mostly
// holes stays so instead of taking its whole length on the disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "common/route_records.h"
#include "fault_support.h"
#include "support/test_host.h"

namespace hardening {
namespace {

constexpr off_t kGigabyte = off_t{1} << 30;

std::string record(const traxel::RecordBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A horizontal segment of the typical road, joined to nothing.
traxel::RecordBytes plainSegment() {
  traxel::TrackRecord r;
  r.startX = 4;
  r.startY = 4;
  r.endX = 84;
  r.endY = 4;
  return traxel::encodeTrackRecord(r);
}

void makeSparse(const fs::path& path, off_t size, off_t dataAt, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ASSERT_EQ(::pwrite(fd, data.data(), data.size(), dataAt), static_cast<ssize_t>(data.size()));
  ::close(fd);
}

// Bytes the file takes on the disk.
off_t diskUse(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<off_t>(info.st_blocks) * 512 : -1;
}

TEST(HugeRouteFile, TrackRecordsPastTheTableAreReadPastInGoodTime) {
  const fs::path dir = openDirectory("huge-track");
  // 16 MB of track records and no terminator: 599,186 records.
  {
    std::ofstream out(dir / "HUGE.RR", std::ios::binary);
    const std::string one = record(plainSegment());
    std::string block;
    for (int i = 0; i < 4096; ++i) block += one;
    for (int i = 0; i < 146; ++i) out << block;
  }
  const ChildRun run = runRunner("RHUGE<Enter><F1><F3><tick 20><Esc>Q", dir, {}, {}, 120s);
  ASSERT_TRUE(run.finished) << "the runner hung or died";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.log.find("mode 6"), std::string::npos) << "the route was not loaded";
}

TEST(HugeRouteFile, MostlyHolesLoadsAsTheLayoutWithoutTrack) {
  const fs::path dir = openDirectory("huge-holes");
  // 4 GB, all zero but a record far from the start: the first record is
  // taken as track, the second ends the track.
  makeSparse(dir / "HOLES.RR", 4 * kGigabyte, 3 * kGigabyte, record(plainSegment()));
  const auto start = std::chrono::steady_clock::now();
  const ChildRun run = runRunner("LA<tick 1>HOLES<Enter><tick 5><Esc>Q", dir, {}, {}, 60s);
  ASSERT_TRUE(run.finished) << "the runner hung or died";
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.log.find("mode 6"), std::string::npos) << "the route was not loaded";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

TEST(HugeOldFile, BuilderWritesOverItAndKeepsItsTail) {
  const fs::path dir = openDirectory("huge-old");
  // 64 MB of data, every byte of it, under the layout's name.
  std::string tail;
  {
    std::ofstream out(dir / "ROUTE.RR", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 4096);
    for (int i = 0; i < 64; ++i) out << block;
    tail = block.substr(block.size() - 4096);
  }
  const fs::path fresh = openDirectory("huge-old-fresh");
  const ChildRun reference = runBuilder(typicalRoadKeys("ROUTE"), fresh);
  ASSERT_TRUE(reference.finished && reference.exitStatus == 0);
  const std::string route = reference.files.at(0).bytes;

  const ChildRun run = runBuilder(typicalRoadKeys("ROUTE"), dir, {}, 120s);
  ASSERT_TRUE(run.finished) << "the builder hung or died";
  EXPECT_EQ(run.exitStatus, 0) << run.message;
  EXPECT_EQ(entries(dir), std::vector<std::string>{"ROUTE.RR"});
  EXPECT_EQ(fs::file_size(dir / "ROUTE.RR"), 64u << 20);
  std::ifstream in(dir / "ROUTE.RR", std::ios::binary);
  std::string head(route.size(), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, route);
  in.seekg(-4096, std::ios::end);
  std::string end(4096, '\0');
  in.read(end.data(), 4096);
  EXPECT_EQ(end, tail);
}

TEST(HugeOldFile, MostlyHolesStaysSoAndIsWrittenInGoodTime) {
  const fs::path dir = openDirectory("huge-old-holes");
  const std::string far = "far from the start";
  makeSparse(dir / "ROUTE.RR", 4 * kGigabyte, 2 * kGigabyte, far);
  const auto start = std::chrono::steady_clock::now();
  const ChildRun run = runBuilder(typicalRoadKeys("ROUTE"), dir, {}, 60s);
  ASSERT_TRUE(run.finished) << "the builder hung or died";
  EXPECT_EQ(run.exitStatus, 0) << run.message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(fs::file_size(dir / "ROUTE.RR"), static_cast<uintmax_t>(4 * kGigabyte));
  EXPECT_LT(diskUse(dir / "ROUTE.RR"), 16 << 20) << "the holes were filled in";
  std::ifstream in(dir / "ROUTE.RR", std::ios::binary);
  in.seekg(2 * kGigabyte);
  std::string read(far.size(), '\0');
  in.read(read.data(), static_cast<std::streamsize>(read.size()));
  EXPECT_EQ(read, far);
}

}  // namespace
}  // namespace hardening
