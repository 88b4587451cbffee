// The rules every route file the builder writes keeps, checked on the bytes
// alone: used by the tests and by the builder_keys fuzz target.
//   - track points on the lattice, each segment a straight line of whole
//     cells in one of the eight directions;
//   - every join and branch word names a segment of the file that meets
//     the point with the right turn, the joins are the lowest such
//     segments (a turning-back join only where none continues the same
//     sense), one branch a point, and the switch labels run from "A"
//     upward, each given once;
//   - one terminator, then exactly 37 car records with bytes 12 to 27
//     zero; a placed car's screen position follows from its point, the
//     whole car image lies on the screen, it stands on its segment, and the
//     cars of a train are placed together, in a row, sharing their sense of
//     travel.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/directions.h"
#include "common/route_format.h"
#include "common/route_records.h"
#include "platform/screen.h"

namespace route_rules {

inline constexpr int kMostSegments = traxel::kMostTrackRecords;

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};

struct Segment {
  traxel::TrackRecord words;
  Point start;
  Point end;
  int direction = 0;  // 1..8
  int cells = 0;      // length in cells
};

namespace detail {

inline int sign(int v) { return (v > 0) - (v < 0); }

inline bool onLattice(Point p) { return traxel::pointOnLattice(p.x, p.y); }

// The direction and length in cells of a straight line of whole cells, or 0.
inline int directionOf(Point from, Point to, int& cells) {
  const int across = (to.x - from.x) / 16;
  const int down = (to.y - from.y) / 8;
  cells = std::max(std::abs(across), std::abs(down));
  if (cells == 0 || (across != 0 && down != 0 && std::abs(across) != std::abs(down))) return 0;
  for (int d = 1; d <= traxel::kDirections; ++d) {
    if (traxel::columnStep[d] == sign(across) && traxel::rowStep[d] == sign(down)) return d;
  }
  return 0;
}

inline int turnClass(int a, int b) {
  const int k = ((a - b) % 8 + 8) % 8;
  return (k == 0 || k == 1 || k == 7) ? 1 : (k == 2 || k == 6) ? 0 : 2;
}

enum class Meet { startAtMyEnd, endAtMyStart, endAtMyEnd, startAtMyStart };

inline bool meets(const Segment& j, const Segment& i, Meet how) {
  switch (how) {
    case Meet::startAtMyEnd: return j.start == i.end;
    case Meet::endAtMyStart: return j.end == i.start;
    case Meet::endAtMyEnd: return j.end == i.end;
    case Meet::startAtMyStart: return j.start == i.start;
  }
  return false;
}

inline traxel::RecordBytes recordAt(std::string_view file, int r) {
  traxel::RecordBytes bytes{};
  for (int i = 0; i < traxel::kRecordBytes; ++i) {
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(file[static_cast<size_t>(traxel::kRecordBytes * (r - 1) + i)]);
  }
  return bytes;
}

class Checker {
 public:
  explicit Checker(std::string_view file) : file_(file) {}

  std::string run() {
    if (file_.size() % traxel::kRecordBytes != 0) return "the file is no whole number of records";
    const int records = static_cast<int>(file_.size() / traxel::kRecordBytes);
    segments_.resize(1);
    int r = 1;
    for (; r <= records && !traxel::isTerminator(recordAt(file_, r)); ++r) {
      Segment seg;
      seg.words = traxel::decodeTrackRecord(recordAt(file_, r));
      seg.start = {seg.words.startX, seg.words.startY};
      seg.end = {seg.words.endX, seg.words.endY};
      if (!onLattice(seg.start) || !onLattice(seg.end)) return fault(r, "a point off the lattice");
      seg.direction = directionOf(seg.start, seg.end, seg.cells);
      if (seg.direction == 0) return fault(r, "no straight line of whole cells");
      segments_.push_back(seg);
    }
    const int n = r - 1;
    if (n > kMostSegments) return "more track records than the builder can write";
    if (records != n + 1 + traxel::kCarRecords) {
      return "expected the terminator and 37 car records after " + std::to_string(n) + " track records, found " +
             std::to_string(records) + " records in all";
    }
    checkTrack();
    if (!fault_.empty()) return fault_;
    checkCars(n);
    return fault_;
  }

 private:
  // Messages are built only for a rule that fails: the checks run on every
  // fuzz input.
  std::string fault(int record, std::string_view what) {
    if (fault_.empty()) {
      fault_ = record > 0 ? "record " + std::to_string(record) + ": " + std::string(what) : std::string(what);
    }
    return fault_;
  }
  void expect(bool holds, int record, std::string_view what) {
    if (!holds) fault(record, what);
  }

  int count() const { return static_cast<int>(segments_.size()) - 1; }

  // A join or branch word: 0, or a segment that meets segment i as `how`
  // says with the turn class wanted.
  void partner(int i, int word, Meet how, int wanted, const char* name) {
    if (word == 0) return;
    if (word < 1 || word > count()) {
      fault(i, std::string(name) + " names no segment of the file");
      return;
    }
    const Segment& j = segments_[static_cast<size_t>(word)];
    if (word == i || !meets(j, segments_[static_cast<size_t>(i)], how)) {
      fault(i, std::string(name) + " names a segment that does not meet the point");
    }
    if (turnClass(segments_[static_cast<size_t>(i)].direction, j.direction) != wanted) {
      fault(i, std::string(name) + " names a segment with the wrong turn");
    }
  }

  // The lowest segment that meets segment i as `how` says with the turn class wanted, or 0.
  int lowest(int i, Meet how, int wanted) const {
    for (int j = 1; j <= count(); ++j) {
      if (j != i && meets(segments_[static_cast<size_t>(j)], segments_[static_cast<size_t>(i)], how) &&
          turnClass(segments_[static_cast<size_t>(i)].direction, segments_[static_cast<size_t>(j)].direction) == wanted) {
        return j;
      }
    }
    return 0;
  }

  void checkTrack() {
    std::vector<int> labels;
    for (int i = 1; i <= count(); ++i) {
      const traxel::TrackRecord& w = segments_[static_cast<size_t>(i)].words;
      partner(i, w.endToStart, Meet::startAtMyEnd, 1, "endToStart");
      partner(i, w.startToEnd, Meet::endAtMyStart, 1, "startToEnd");
      partner(i, w.endToEnd, Meet::endAtMyEnd, 2, "endToEnd");
      partner(i, w.startToStart, Meet::startAtMyStart, 2, "startToStart");
      partner(i, w.endBranchToStart, Meet::startAtMyEnd, 1, "endBranchToStart");
      partner(i, w.endBranchToEnd, Meet::endAtMyEnd, 2, "endBranchToEnd");
      partner(i, w.startBranchToStart, Meet::startAtMyStart, 2, "startBranchToStart");
      partner(i, w.startBranchToEnd, Meet::endAtMyStart, 1, "startBranchToEnd");

      expect(w.endToStart == lowest(i, Meet::startAtMyEnd, 1), i, "endToStart is not the lowest segment on");
      expect(w.startToEnd == lowest(i, Meet::endAtMyStart, 1), i, "startToEnd is not the lowest segment on");
      expect(w.endToEnd == (w.endToStart == 0 ? lowest(i, Meet::endAtMyEnd, 2) : 0), i,
             "endToEnd is not the lowest segment turning back");
      expect(w.startToStart == (w.startToEnd == 0 ? lowest(i, Meet::startAtMyStart, 2) : 0), i,
             "startToStart is not the lowest segment turning back");

      expect(w.endBranchToStart == 0 || w.endBranchToStart != w.endToStart, i, "a branch that is the join");
      expect(w.endBranchToEnd == 0 || w.endBranchToEnd != w.endToEnd, i, "a branch that is the join");
      expect(w.startBranchToStart == 0 || w.startBranchToStart != w.startToStart, i, "a branch that is the join");
      expect(w.startBranchToEnd == 0 || w.startBranchToEnd != w.startToEnd, i, "a branch that is the join");
      expect(w.endBranchToStart == 0 || w.endBranchToEnd == 0, i, "two branches at the end point");
      expect(w.startBranchToStart == 0 || w.startBranchToEnd == 0, i, "two branches at the start point");

      const bool endSwitch = w.endBranchToStart != 0 || w.endBranchToEnd != 0;
      const bool startSwitch = w.startBranchToStart != 0 || w.startBranchToEnd != 0;
      expect(endSwitch == (w.endSwitchLabel != 0), i, "a label without a branch, or a branch without one");
      expect(startSwitch == (w.startSwitchLabel != 0), i, "a label without a branch, or a branch without one");
      if (endSwitch) labels.push_back(static_cast<uint16_t>(w.endSwitchLabel));
      if (startSwitch) labels.push_back(static_cast<uint16_t>(w.startSwitchLabel));
    }
    std::vector<bool> given(labels.size(), false);
    for (const int label : labels) {
      const int index = label - 'A';
      if (index < 0 || index >= static_cast<int>(labels.size()) || given[static_cast<size_t>(index)]) {
        fault(0, "the switch labels do not run from A upward, each once");
        return;
      }
      given[static_cast<size_t>(index)] = true;
    }
  }

  void checkCars(int n) {
    traxel::TrainCarRecord cars[traxel::kCarRecords + 1];
    for (int k = 1; k <= traxel::kCarRecords; ++k) {
      const int r = n + 1 + k;
      const traxel::RecordBytes bytes = recordAt(file_, r);
      for (int b = 12; b < traxel::kRecordBytes; ++b) expect(bytes[static_cast<size_t>(b)] == 0, r, "bytes 12 to 27 not zero");
      cars[k] = traxel::decodeTrainCarRecord(bytes);
      const traxel::TrainCarRecord& c = cars[k];
      if (c.carX == 0) {
        expect(c == traxel::TrainCarRecord{}, r, "a car that is not placed with words that are not zero");
        continue;
      }
      expect(c.carX - 4 >= 0 && c.carX + 3 <= 639 && c.carY - 2 >= 0 && c.carY + 2 <= 199, r,
             "a car image off the screen");
      expect(c.phase == (c.carX - 4) % 8 && c.phase % 2 == 0, r, "a phase that does not follow from carX");
      expect(c.bank == c.carY % 2, r, "a bank that does not follow from carY");
      expect(c.videoOffset == pc::lineOffset(c.carY) + (c.carX - 4) / 8, r,
             "a videoOffset that does not follow from the point");
      expect(c.endOffset == traxel::kHeadingForEnd || c.endOffset == traxel::kHeadingForStart, r,
             "an endOffset other than 2 or 20");
      if (c.segmentNumber < 0 || c.segmentNumber > n) {
        fault(r, "a car on a segment that is not in the file");
        continue;
      }
      if (c.segmentNumber != 0) {
        // On the segment's pixel path, its end point excluded.
        const Segment& seg = segments_[static_cast<size_t>(c.segmentNumber)];
        const int stepX = 2 * sign(seg.end.x - seg.start.x);
        const int stepY = sign(seg.end.y - seg.start.y);
        const int steps = stepX != 0 ? (c.carX - seg.start.x) / stepX : (c.carY - seg.start.y) / stepY;
        expect(steps >= 0 && steps < 8 * seg.cells && c.carX == seg.start.x + steps * stepX &&
                   c.carY == seg.start.y + steps * stepY,
               r, "a car that does not stand on its segment");
      }
    }
    for (int t = 1; t <= traxel::kTrains; ++t) {
      const int first = traxel::kFirstCar.car[t];
      const int r = n + 1 + first;
      const int stepX = cars[first + 1].carX - cars[first].carX;
      const int stepY = cars[first + 1].carY - cars[first].carY;
      const bool placed = cars[first].carX != 0;
      expect(!placed || ((stepX == 0 || std::abs(stepX) == 10) && (stepY == 0 || std::abs(stepY) == 5) &&
                         (stepX != 0 || stepY != 0)),
             r, "the cars of a train are not 10 pixels across and 5 lines apart");
      for (int k = first + 1; k < first + traxel::kCarsPerTrain[t]; ++k) {
        expect((cars[k].carX != 0) == placed, r, "a train placed in part");
        if (!placed) continue;
        expect(cars[k].endOffset == cars[first].endOffset, r, "the cars of a train travel different ways");
        expect(cars[k].carX - cars[k - 1].carX == stepX && cars[k].carY - cars[k - 1].carY == stepY, r,
               "the cars of a train do not stand in a row");
      }
    }
  }

  std::string_view file_;
  std::vector<Segment> segments_;
  std::string fault_;
};

}  // namespace detail

// "" when the bytes are a whole route file that keeps every rule above, with
// nothing after the last car record; otherwise the first rule broken.
inline std::string routeFileFault(std::string_view file) { return detail::Checker(file).run(); }

}  // namespace route_rules
