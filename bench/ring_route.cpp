/*
 * Builds a route of nested closed rings in memory and writes it out as one file. Each ring's
 * segments are appended to a shared list and linked by number, then one train is set on that
 * ring's top run, its cars finding their segments by searching the list. Segment and car numbers
 * start at 1, so segment n is at track[n - 1], while slot 0 of the car array is left unused.
 */
#include "ring_route.h"

#include <fstream>
#include <vector>

#include "common/route_records.h"
#include "runner/cars.h"
#include "runner/state.h"

namespace bench {

namespace {

struct Cell {
  int column, row;
};

int sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Appends one ring of cells from (left, top) to (right, bottom), its
// segments joined end to start all round; returns its first segment.
int addRing(std::vector<traxel::TrackRecord>& track, int left, int top, int right, int bottom) {
  // Clockwise from the top run, with the first corner repeated to close the loop. Each side must
  // be level, upright or a one-cell diagonal, or the stepping below would miss its corner.
  const Cell corners[9] = {{left + 1, top},     {right - 1, top},   {right, top + 1},   {right, bottom - 1},
                           {right - 1, bottom}, {left + 1, bottom}, {left, bottom - 1}, {left, top + 1},
                           {left + 1, top}};
  const int first = static_cast<int>(track.size()) + 1;
  for (int side = 0; side < 8; ++side) {
    Cell at = corners[side];
    const Cell to = corners[side + 1];
    while (at.column != to.column || at.row != to.row) {
      const int dc = to.column - at.column;
      const int dr = to.row - at.row;
      const int cells = dc != 0 ? dc * sign(dc) : dr * sign(dr);
      // A 37-cell side becomes seven pieces of 5 and one of 2.
      const int piece = cells < 5 ? cells : 5;
      const Cell next = {at.column + piece * sign(dc), at.row + piece * sign(dr)};
      traxel::TrackRecord r;
      r.startX = static_cast<int16_t>(traxel::cellPointX(at.column));
      r.startY = static_cast<int16_t>(traxel::cellPointY(at.row));
      r.endX = static_cast<int16_t>(traxel::cellPointX(next.column));
      r.endY = static_cast<int16_t>(traxel::cellPointY(next.row));
      track.push_back(r);
      at = next;
    }
  }
  const int last = static_cast<int>(track.size());
  // Links wait until the whole ring is laid, as the first segment's start joins the last one's
  // end.
  for (int n = first; n <= last; ++n) {
    track[n - 1].endToStart = static_cast<int16_t>(n == last ? first : n + 1);
    track[n - 1].startToEnd = static_cast<int16_t>(n == first ? last : n - 1);
  }
  return first;
}

}  // namespace

void writeRingRoute(const std::filesystem::path& path) {
  std::vector<traxel::TrackRecord> track;
  traxel::TrainCarRecord cars[runner::kCars + 1] = {};
  for (int ring = 0; ring < runner::kTrains; ++ring) {
    const int first = addRing(track, 1 + 2 * ring, 1 + 2 * ring, 40 - 2 * ring, 24 - 2 * ring);
    // The train on the ring's top run, lead car east, heading east.
    const int train = runner::kTrains - ring;
    // The last car stands 10 past the start of the run, whatever the train's length.
    const int leadX = traxel::cellPointX(2 + 2 * ring) + 10 * traxel::kCarsPerTrain[train];
    const int y = traxel::cellPointY(1 + 2 * ring);
    for (int i = 0; i < traxel::kCarsPerTrain[train]; ++i) {
      const int x = leadX - 10 * i;
      // Segments on the top run are laid eastward, so endX rises along it; a car exactly on a
      // joint belongs to the segment that starts there.
      int segment = first;
      while (track[segment - 1].endX <= x) ++segment;
      traxel::TrainCarRecord& car = cars[runner::kLeadCar[train] + i];
      car.phase = static_cast<uint8_t>(traxel::carPhase(x));
      car.bank = static_cast<uint8_t>(traxel::carBank(y));
      car.carX = static_cast<int16_t>(x);
      car.carY = static_cast<int16_t>(y);
      car.segmentNumber = static_cast<int16_t>(segment);
      car.videoOffset = static_cast<int16_t>(traxel::carVideoOffset(x, y));
      car.endOffset = traxel::kHeadingForEnd;
    }
  }
  std::ofstream out(path, std::ios::binary);
  auto put = [&](const traxel::RecordBytes& bytes) {
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  for (const traxel::TrackRecord& r : track) put(traxel::encodeTrackRecord(r));
  // The terminator parts the track records, whose number varies, from the car records.
  put(traxel::terminatorRecord());
  for (int k = 1; k <= runner::kCars; ++k) put(traxel::encodeTrainCarRecord(cars[k]));
}

}  // namespace bench
