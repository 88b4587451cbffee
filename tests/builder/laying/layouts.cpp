/*
 * Turns sketched cells into a route file and back into readable text for the laying tests. A test
 * starts from emptyLayout, adds unit links with layPath or layRun and cars with placeTrain, all in
 * one BuilderState that the builder's passes then change in place. layAndWrite runs those passes
 * against a scripted PC and collects the bytes, while track and routeBytes build the expected
 * bytes from cell coordinates. placeTrain reads the train tables, so they must be filled before it
 * is called.
 */
#include "layouts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "builder/laying/laying.h"
#include "common/directions.h"
#include "support/test_host.h"

namespace laying_tests {

using builder::BuilderState;
using traxel::columnStep;
using traxel::opposite;
using traxel::rowStep;

std::unique_ptr<BuilderState> emptyLayout() {
  auto s = std::make_unique<BuilderState>();
  // Index 0 is unused because trains count from 1. The car rows follow on without gaps: train 4
  // starts at 17 and has 9 cars, so train 5 starts at 26 and its 12 cars end at row 37.
  const int16_t cars[] = {0, 4, 5, 7, 9, 12};
  const int16_t first[] = {0, 1, 5, 10, 17, 26};
  for (int t = 1; t <= builder::kTrains; ++t) {
    s->carsPerTrain[t] = cars[t];
    s->firstCarRow[t] = first[t];
  }
  return s;
}

Cell layPath(BuilderState& s, Cell from, std::string_view moves) {
  Cell at = from;
  for (char move : moves) {
    const int d = move - '0';
    EXPECT_TRUE(d >= 1 && d <= 8) << "move " << move;
    const Cell next{at.x + columnStep[d], at.y + rowStep[d]};
    EXPECT_TRUE(next.x >= 1 && next.x <= builder::kColumns && next.y >= 1 &&
                next.y <= builder::kRows)
        << "path leaves the lattice at " << next.x << "," << next.y;
    builder::GridCell& a = s.grid[at.x][at.y];
    builder::GridCell& b = s.grid[next.x][next.y];
    // A refused link leaves both cells unchanged, yet the pen still moves on, so a path may
    // retrace laid track or pass a full cell. Both ends are tested before either is written, which
    // keeps the two link entries and counts in step.
    if (a.linkCount <= 3 && b.linkCount <= 3 && a.link[d] <= 0 && b.link[opposite[d]] <= 0) {
      a.link[d] = 1;
      b.link[opposite[d]] = 1;
      ++a.linkCount;
      ++b.linkCount;
    }
    at = next;
  }
  return at;
}

Cell layRun(BuilderState& s, Cell from, int d, int n) {
  return layPath(s, from, std::string(n, static_cast<char>('0' + d)));
}

void placeTrain(BuilderState& s, int t, Cell c, int d) {
  int x = traxel::cellPointX(c.x);
  int y = traxel::cellPointY(c.y);
  for (int k = 0; k < s.carsPerTrain[t]; ++k) {
    builder::CarRow& car = s.cars[s.firstCarRow[t] + k];
    car.carX = static_cast<int16_t>(x);
    car.carY = static_cast<int16_t>(y);
    // 10 by 5 pixels has the same slope as one cell step of 16 by 8, so cars on a diagonal stay on
    // the track line although most fall between cell points.
    x += 10 * columnStep[d];
    y += 5 * rowStep[d];
  }
}

void layTrack(BuilderState& s) {
  builder::crossingPass(s);
  builder::junctionPass(s);
  builder::straighteningPass(s);
  builder::tracingPass(s);
}

traxel::TrackRecord track(Cell from, Cell to, traxel::TrackRecord words) {
  words.startX = static_cast<int16_t>(traxel::cellPointX(from.x));
  words.startY = static_cast<int16_t>(traxel::cellPointY(from.y));
  words.endX = static_cast<int16_t>(traxel::cellPointX(to.x));
  words.endY = static_cast<int16_t>(traxel::cellPointY(to.y));
  return words;
}

std::string routeBytes(const std::vector<traxel::TrackRecord>& tracks,
                       const std::vector<std::pair<int, traxel::TrainCarRecord>>& cars) {
  std::string out;
  auto append = [&out](const traxel::RecordBytes& b) { out.append(b.begin(), b.end()); };
  for (const auto& t : tracks) append(traxel::encodeTrackRecord(t));
  append(traxel::terminatorRecord());
  for (int k = 1; k <= traxel::kCarRecords; ++k) {
    traxel::TrainCarRecord car;
    // The record slot comes from the car number, not from the order of the list; a car that is not
    // listed keeps the default record.
    for (const auto& [number, record] : cars) {
      if (number == k) car = record;
    }
    append(traxel::encodeTrainCarRecord(car));
  }
  return out;
}

Written layAndWrite(BuilderState& s, const std::string& directoryName,
                    const std::string& existing) {
  const std::filesystem::path dir = testing_support::freshDirectory(directoryName);
  if (!existing.empty()) {
    std::ofstream(dir / "ROUTE.RR", std::ios::binary) << existing;
  }
  pc::DriveMap drives;
  drives.directory.fill(dir.string());
  testing_support::ScriptedPc machine("", drives);
  Written result;
  result.exitStatus = machine.runWith([&](pc::Pc& pc) {
    const pc::FileError opened = pc.files().openRecordFile("ROUTE.RR", s.routeFile);
    if (opened != pc::FileError::none) pc.fail(opened);
    layTrack(s);
    builder::drawingStep(s, pc);
    builder::linkingPass(s);
    builder::switchPass(s);
    builder::attachCars(s, pc);
    builder::writeRouteFile(s, pc);
    // Read while the route file is still open, so a test can tell what reaches the disk before the
    // close. If a step fails first, this field stays empty.
    result.bytesBeforeClose = testing_support::readFile(dir / "ROUTE.RR");
    const pc::FileError closed = pc.files().closeRecordFile(s.routeFile);
    if (closed != pc::FileError::none) pc.fail(closed);
  });
  result.fileBytes = testing_support::readFile(dir / "ROUTE.RR");
  return result;
}

std::string describeRoute(const std::string& bytes) {
  std::ostringstream out;
  const size_t records = bytes.size() / traxel::kRecordBytes;
  for (size_t r = 0; r < records; ++r) {
    traxel::RecordBytes b;
    for (int i = 0; i < traxel::kRecordBytes; ++i) {
      b[i] = static_cast<uint8_t>(bytes[r * traxel::kRecordBytes + i]);
    }
    out << "record " << r + 1 << ":";
    for (int w = 1; w <= 14; ++w) out << ' ' << traxel::recordWord(b, w);
    out << '\n';
  }
  if (bytes.size() % traxel::kRecordBytes != 0) out << "(and " << bytes.size() % 28 << " bytes)\n";
  return out.str();
}

}  // namespace laying_tests
