// Any key sequence from the title screen on: the builder runs it on a
// headless PC, followed by Enter, Enter, ":" and ":" so that it always ends
// (the title or the name entry is finished, then the sketch and the
// placement). The run must end as the builder ends, and the file it leaves
// must be a whole route file of the format, or no file or an empty new one
// when it stopped before writing:
//   - track points on the lattice, each segment a straight line of whole
//     cells in one of the eight directions;
//   - every join and branch word names a segment of the file that meets
//     the point with the right turn, the joins are the lowest such
//     segments, and the switch labels run from "A" upward, each once;
//   - one terminator, then exactly 37 car records with bytes 12 to 27
//     zero; a placed car's screen position follows from its point, it
//     stands on its segment, and the cars of a train stand in a row.
//
// Every input byte is one key: below 80h the character key of that code,
// from 80h on a key without a character whose scan code is the byte's low
// seven bits (so 80h + 77 is the keypad's Right).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "common/route_records.h"
#include "fuzz/fuzz_files.h"
#include "platform/hosts/headless.h"
#include "platform/hosts/key_script.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecord = traxel::kRecordBytes;
constexpr int kCars = traxel::kCarRecords;
constexpr int kCarsPerTrain[6] = {0, 4, 5, 7, 9, 12};
constexpr int kFirstCar[6] = {0, 1, 5, 10, 17, 26};

builder::BuilderState state;

void check(bool holds) {
  if (!holds) std::abort();
}

host::KeyScript scriptOf(const uint8_t* data, size_t size) {
  host::KeyScript script;
  script.reserve(size + 4);
  auto press = [&script](pc::Key key) {
    host::ScriptItem item;
    item.key = key;
    script.push_back(item);
  };
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    press(byte < 0x80 ? host::keyForCharacter(byte) : pc::Key{0, static_cast<uint8_t>(byte & 0x7F)});
  }
  for (const char ch : {'\r', '\r', ':', ':'}) press(host::keyForCharacter(static_cast<uint8_t>(ch)));
  return script;
}

// ---- The format's rules -------------------------------------------------------

struct Point {
  int x;
  int y;
  bool operator==(const Point&) const = default;
};

struct Track {
  traxel::TrackRecord r;
  Point start;
  Point end;
  int direction;  // 1..8
  int cells;      // length in cells
};

int sign(int v) { return (v > 0) - (v < 0); }

bool onLattice(Point p) {
  return p.x >= 4 && p.x <= 628 && (p.x - 4) % 16 == 0 && p.y >= 4 && p.y <= 188 && (p.y - 4) % 8 == 0;
}

// The direction and length in cells of a straight line of whole cells, or
// direction 0.
int directionOf(Point from, Point to, int& cells) {
  const int across = (to.x - from.x) / 16;
  const int down = (to.y - from.y) / 8;
  cells = std::max(std::abs(across), std::abs(down));
  if (cells == 0 || (across != 0 && down != 0 && std::abs(across) != std::abs(down))) return 0;
  static constexpr int kColumnStep[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
  static constexpr int kRowStep[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
  for (int d = 1; d <= 8; ++d) {
    if (kColumnStep[d] == sign(across) && kRowStep[d] == sign(down)) return d;
  }
  return 0;
}

int turnClass(int a, int b) {
  const int k = ((a - b) % 8 + 8) % 8;
  return (k == 0 || k == 1 || k == 7) ? 1 : (k == 2 || k == 6) ? 0 : 2;
}

enum class Meet { startAtMyEnd, endAtMyStart, endAtMyEnd, startAtMyStart };

bool meets(const Track& j, const Track& i, Meet how) {
  switch (how) {
    case Meet::startAtMyEnd: return j.start == i.end;
    case Meet::endAtMyStart: return j.end == i.start;
    case Meet::endAtMyEnd: return j.end == i.end;
    case Meet::startAtMyStart: return j.start == i.start;
  }
  return false;
}

// A join or branch word: 0, or a segment that meets segment i as `how` says
// with the turn class wanted.
void checkPartner(const std::vector<Track>& t, int i, int word, Meet how, int wanted) {
  if (word == 0) return;
  check(word >= 1 && word < static_cast<int>(t.size()));
  check(word != i);
  check(meets(t[word], t[i], how));
  check(turnClass(t[i].direction, t[word].direction) == wanted);
}

// The lowest segment that meets segment i as `how` says with the turn class wanted, or 0.
int lowestPartner(const std::vector<Track>& t, int i, Meet how, int wanted) {
  for (int j = 1; j < static_cast<int>(t.size()); ++j) {
    if (j != i && meets(t[j], t[i], how) && turnClass(t[i].direction, t[j].direction) == wanted) return j;
  }
  return 0;
}

traxel::RecordBytes recordAt(const std::string& file, int r) {
  traxel::RecordBytes bytes{};
  for (int i = 0; i < kRecord; ++i) bytes[i] = static_cast<uint8_t>(file[static_cast<size_t>(kRecord * (r - 1) + i)]);
  return bytes;
}

void checkTrack(const std::vector<Track>& t) {
  const int n = static_cast<int>(t.size()) - 1;
  std::vector<int> labels;
  for (int i = 1; i <= n; ++i) {
    const traxel::TrackRecord& r = t[i].r;
    checkPartner(t, i, r.endToStart, Meet::startAtMyEnd, 1);
    checkPartner(t, i, r.startToEnd, Meet::endAtMyStart, 1);
    checkPartner(t, i, r.endToEnd, Meet::endAtMyEnd, 2);
    checkPartner(t, i, r.startToStart, Meet::startAtMyStart, 2);
    checkPartner(t, i, r.endBranchToStart, Meet::startAtMyEnd, 1);
    checkPartner(t, i, r.endBranchToEnd, Meet::endAtMyEnd, 2);
    checkPartner(t, i, r.startBranchToStart, Meet::startAtMyStart, 2);
    checkPartner(t, i, r.startBranchToEnd, Meet::endAtMyStart, 1);

    // The joins are the lowest segments that qualify; a turning-back join
    // only where nothing continues the same sense.
    check(r.endToStart == lowestPartner(t, i, Meet::startAtMyEnd, 1));
    check(r.startToEnd == lowestPartner(t, i, Meet::endAtMyStart, 1));
    check(r.endToEnd == (r.endToStart == 0 ? lowestPartner(t, i, Meet::endAtMyEnd, 2) : 0));
    check(r.startToStart == (r.startToEnd == 0 ? lowestPartner(t, i, Meet::startAtMyStart, 2) : 0));

    // A branch is a second way on, never the join itself; one a point.
    check(r.endBranchToStart == 0 || r.endBranchToStart != r.endToStart);
    check(r.endBranchToEnd == 0 || r.endBranchToEnd != r.endToEnd);
    check(r.startBranchToStart == 0 || r.startBranchToStart != r.startToStart);
    check(r.startBranchToEnd == 0 || r.startBranchToEnd != r.startToEnd);
    check(r.endBranchToStart == 0 || r.endBranchToEnd == 0);
    check(r.startBranchToStart == 0 || r.startBranchToEnd == 0);

    // A point has a label exactly when it has a branch.
    const bool endSwitch = r.endBranchToStart != 0 || r.endBranchToEnd != 0;
    const bool startSwitch = r.startBranchToStart != 0 || r.startBranchToEnd != 0;
    check(endSwitch == (r.endSwitchLabel != 0));
    check(startSwitch == (r.startSwitchLabel != 0));
    if (endSwitch) labels.push_back(static_cast<uint16_t>(r.endSwitchLabel));
    if (startSwitch) labels.push_back(static_cast<uint16_t>(r.startSwitchLabel));
  }
  // Labels are given from 65 ("A") upward, one each.
  std::vector<bool> seen(labels.size(), false);
  for (const int label : labels) {
    const int index = label - 65;
    check(index >= 0 && index < static_cast<int>(labels.size()) && !seen[static_cast<size_t>(index)]);
    seen[static_cast<size_t>(index)] = true;
  }
}

void checkCars(const std::string& file, const std::vector<Track>& t) {
  const int n = static_cast<int>(t.size()) - 1;
  traxel::TrainCarRecord cars[kCars + 1];
  for (int k = 1; k <= kCars; ++k) {
    const traxel::RecordBytes bytes = recordAt(file, n + 1 + k);
    for (int b = 12; b < kRecord; ++b) check(bytes[static_cast<size_t>(b)] == 0);
    cars[k] = traxel::decodeTrainCarRecord(bytes);
    const traxel::TrainCarRecord& c = cars[k];
    if (c.carX == 0) {
      check(c == traxel::TrainCarRecord{});
      continue;
    }
    // The whole car image on the screen, and its place in the graphics memory.
    check(c.carX - 4 >= 0 && c.carX + 3 <= 639 && c.carY - 2 >= 0 && c.carY + 2 <= 199);
    check(c.phase == (c.carX - 4) % 8 && c.phase % 2 == 0);
    check(c.bank == c.carY % 2);
    check(c.videoOffset == 8192 * c.bank + 80 * (c.carY / 2) + (c.carX - 4) / 8);
    check(c.endOffset == 2 || c.endOffset == 20);
    check(c.segmentNumber >= 0 && c.segmentNumber <= n);
    if (c.segmentNumber != 0) {
      // On the segment's pixel path, its end point excluded.
      const Track& seg = t[static_cast<size_t>(c.segmentNumber)];
      const int stepX = 2 * sign(seg.end.x - seg.start.x);
      const int stepY = sign(seg.end.y - seg.start.y);
      const int steps = stepX != 0 ? (c.carX - seg.start.x) / stepX : (c.carY - seg.start.y) / stepY;
      check(steps >= 0 && steps < 8 * seg.cells);
      check(c.carX == seg.start.x + steps * stepX && c.carY == seg.start.y + steps * stepY);
    }
  }
  // The cars of a train are all placed or none, share their sense of travel
  // and stand in a row, 10 pixels across and 5 lines apart.
  for (int train = 1; train <= 5; ++train) {
    const traxel::TrainCarRecord& first = cars[kFirstCar[train]];
    const traxel::TrainCarRecord& second = cars[kFirstCar[train] + 1];
    const int stepX = second.carX - first.carX;
    const int stepY = second.carY - first.carY;
    check(first.carX == 0 || ((stepX == 0 || std::abs(stepX) == 10) && (stepY == 0 || std::abs(stepY) == 5) &&
                              (stepX != 0 || stepY != 0)));
    for (int k = kFirstCar[train] + 1; k < kFirstCar[train] + kCarsPerTrain[train]; ++k) {
      check((cars[k].carX == 0) == (first.carX == 0));
      if (first.carX == 0) continue;
      check(cars[k].endOffset == first.endOffset);
      check(cars[k].carX - cars[k - 1].carX == stepX && cars[k].carY - cars[k - 1].carY == stepY);
    }
  }
}

void checkRouteFile(const std::string& file) {
  check(file.size() % kRecord == 0);
  const int records = static_cast<int>(file.size() / kRecord);
  std::vector<Track> track(1);
  int r = 1;
  for (; r <= records && !traxel::isTerminator(recordAt(file, r)); ++r) {
    Track seg;
    seg.r = traxel::decodeTrackRecord(recordAt(file, r));
    seg.start = {seg.r.startX, seg.r.startY};
    seg.end = {seg.r.endX, seg.r.endY};
    check(onLattice(seg.start) && onLattice(seg.end));
    seg.direction = directionOf(seg.start, seg.end, seg.cells);
    check(seg.direction != 0);
    track.push_back(seg);
  }
  const int n = r - 1;
  check(n <= builder::kSegmentCapacity);
  // The terminator and exactly 37 car records, nothing after them (the
  // directory started empty, so no older file's tail).
  check(records == n + 1 + kCars);
  checkTrack(track);
  checkCars(file, track);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = fuzz_support::fuzzDirectory();
  fuzz_support::emptyDirectory(dir);
  pc::DriveMap drives;
  drives.directory.fill(dir.string());

  host::HeadlessHost headless(scriptOf(data, size), nullptr, nullptr);
  pc::Pc pc(headless, drives);
  int status = 0;
  try {
    std::memset(&state, 0, sizeof state);  // every table and count starts at zero
    builder::runBuilder(state, pc);
    pc.exit(0);
  } catch (const pc::ProgramExit& end) {
    status = end.status;
  }
  check(pc.files().openCount() == 0);

  // At most the one route file, never a stray one beside it.
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
  check(entries.size() <= 1);
  std::string file;
  if (!entries.empty()) {
    check(fs::is_regular_file(entries[0]));
    const std::string name = entries[0].filename().string();
    check(name.size() >= 4 && name[0] != '.' && name.substr(name.size() - 3) == ".RR");
    std::ifstream in(entries[0], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  if (status == 0 && pc.screen().mode() != 6) {
    // The builder ran to its end: the route file is whole.
    check(entries.size() == 1);
    checkRouteFile(file);
  } else if (status == 0) {
    // Esc in the sketch: the new file stays empty and the screen shows why.
    check(entries.size() == 1 && file.empty());
  } else {
    // A refused name or a failure of the file services, with its message.
    check(status == 1 && !pc.exitMessage().empty() && file.empty());
  }
  return 0;
}
