// The route writer against the file services: an older, longer file keeps
// its tail, a full disk ends the builder with the old file whole, and a
// route of more than 500 segments is written whole.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "builder/laying/laying.h"
#include "layouts.h"
#include "support/test_host.h"

namespace laying_tests {
namespace {

std::string oldRoute(int records) {
  std::string bytes;
  for (int r = 0; r < records; ++r) bytes.append(28, static_cast<char>(0x80 + r % 64));
  return bytes;
}

TEST(RouteWriter, ExistingLongerFileKeepsItsTail) {
  auto s = emptyLayout();
  layRun(*s, {1, 1}, 1, 19);
  placeTrain(*s, 1, {3, 1}, 1);
  const std::string existing = oldRoute(60);
  const Written written = layAndWrite(*s, "writer-tail", existing);
  ASSERT_EQ(written.exitStatus, 0);

  const size_t newLength = 28 * (4 + 38);
  ASSERT_EQ(written.fileBytes.size(), existing.size());
  EXPECT_EQ(written.fileBytes.substr(newLength), existing.substr(newLength));
  EXPECT_EQ(written.fileBytes[4 * 28 + 4], 0);                         // the terminator's startX
  EXPECT_EQ(static_cast<uint8_t>(written.fileBytes[5 * 28 + 2]), 36);  // car 1's carX
  // Until the main flow closes it, the file on the disk is the old one.
  EXPECT_EQ(written.bytesBeforeClose, existing);
}

TEST(RouteWriter, ShorterOldFileIsReplacedWhole) {
  auto s = emptyLayout();
  const Written written = layAndWrite(*s, "writer-short", oldRoute(3));
  ASSERT_EQ(written.exitStatus, 0);
  EXPECT_EQ(written.fileBytes, routeBytes({}, {}));
}

// Lets a test fill the disk: files may grow to `bytes` and no further.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST(RouteWriter, FullDiskEndsTheBuilderWithItsMessageAndTheOldFileWhole) {
  const std::filesystem::path dir = testing_support::freshDirectory("writer-full-disk");
  const std::string existing = oldRoute(10);
  std::ofstream(dir / "ROUTE.RR", std::ios::binary) << existing;
  pc::DriveMap drives;
  drives.directory.fill(dir.string());
  testing_support::ScriptedPc machine("", drives);

  auto s = emptyLayout();
  layRun(*s, {1, 1}, 1, 19);  // 42 records: far more than the disk holds
  int status = 0;
  {
    const FileSizeLimit disk(600);
    status = machine.runWith([&](pc::Pc& pc) {
      const pc::FileError opened = pc.files().openRecordFile("ROUTE.RR", s->routeFile);
      if (opened != pc::FileError::none) pc.fail(opened);
      layTrack(*s);
      builder::drawingStep(*s, pc);
      builder::linkingPass(*s);
      builder::switchPass(*s);
      builder::attachCars(*s, pc);
      builder::writeRouteFile(*s, pc);
      ADD_FAILURE() << "the writer went on past a full disk";
    });
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(machine.pc().exitMessage(), "Disk full");
  EXPECT_NE(machine.log().find("exit 1"), std::string::npos);
  EXPECT_EQ(testing_support::readFile(dir / "ROUTE.RR"), existing);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1) << "the new content beside the file is left behind";
}

TEST(RouteWriter, FailureOfTheFileServicesEndsTheBuilder) {
  // A handle the file services do not know: the first record fails.
  auto s = emptyLayout();
  s->routeFile = pc::kMaxOpenFiles - 1;
  testing_support::ScriptedPc machine("");
  const int status = machine.runWith([&](pc::Pc& pc) {
    builder::writeRouteFile(*s, pc);
    ADD_FAILURE() << "the writer went on past a failed record";
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(machine.pc().exitMessage(), pc::errorMessage(pc::FileError::deviceIo));
}

// Staircases of alternate east and south moves cover the lattice: every
// cell is a right-angled bend, so every link is a segment of its own.
void staircases(builder::BuilderState& s) {
  auto stairs = [](Cell at) {
    std::string moves;
    for (int d = 1; at.x + (d == 1) <= builder::kColumns && at.y + (d == 3) <= builder::kRows;
         d = 4 - d) {
      moves += static_cast<char>('0' + d);
      at = {at.x + (d == 1), at.y + (d == 3)};
    }
    return moves;
  };
  for (int x = 1; x <= builder::kColumns; x += 2) layPath(s, {x, 1}, stairs({x, 1}));
  for (int y = 3; y <= builder::kRows; y += 2) layPath(s, {1, y}, stairs({1, y}));
}

TEST(RouteWriter, RouteOfMoreThan500SegmentsIsWrittenWhole) {
  auto s = emptyLayout();
  staircases(*s);
  const Written written = layAndWrite(*s, "writer-many");
  ASSERT_EQ(written.exitStatus, 0);
  const int n = s->segmentCount;
  EXPECT_GT(n, 500);
  ASSERT_EQ(written.fileBytes.size(), 28u * (n + 38));
  for (int r = 1; r <= n + 1; ++r) {
    traxel::RecordBytes b;
    for (int i = 0; i < 28; ++i) b[i] = static_cast<uint8_t>(written.fileBytes[28 * (r - 1) + i]);
    EXPECT_EQ(traxel::isTerminator(b), r == n + 1) << "record " << r;
    if (r <= n) {
      const traxel::TrackRecord t = traxel::decodeTrackRecord(b);
      EXPECT_EQ(std::abs(t.endX - t.startX) + 2 * std::abs(t.endY - t.startY), 16) << r;
    }
  }
}

}  // namespace
}  // namespace laying_tests
