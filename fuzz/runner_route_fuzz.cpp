// Any bytes as a route file. The runner loads it as the menu's R does
// (track loader, drawTrackNode for every node, car loader), then runs 300
// ticks: every train set to speed +3 for the first half and to -3 for the
// second, with the keys of the input's tail handed to handleKey along the
// way. After every step of a train no car whose point was on the screen
// has left it, a car whose image position followed its point still does,
// and nothing was written past the screen buffer (into the character grid
// after it); after every tick every node's occupant holds a value the
// runner gives it (0, the loader's 1 or a train's mark), while the table's
// entries beyond the route keep what an earlier load left.
//
// The run makes its passes step by step to check the cars between steps; a
// twin of it makes the same ticks through the runner's own passes
// (runPasses, as the main loop does). Every so many ticks, and at the end,
// the twin's screen and car table are those of the run.
//
// The input's tail: when its length is not a whole number of 28-byte
// records, its last (length mod 28) bytes are also the keys pressed while
// the trains run (the file itself still holds them as a partial record).
// A byte below 80h is a character key; from 80h on it is a key without a
// character whose scan code is the byte's low seven bits. Esc is left out:
// it would end the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "fuzz/fuzz_files.h"
#include "hosts/headless/headless.h"
#include "runner/cars.h"
#include "runner/railway/railway.h"
#include "runner/runner.h"
#include "runner/shell/shell.h"

namespace {

using runner::CarEntry;
using runner::RunnerState;

constexpr int kTicks = 300;
constexpr int kRecord = traxel::kRecordBytes;
constexpr uint8_t kEsc = pc::ascii::esc;
// F1, F3, F5, F7, F9 make trains 1 to 5 faster; F2, F4, ..., F10 slower.
constexpr uint8_t kFaster[6] = {0, pc::functionKey(1).scan, pc::functionKey(3).scan, pc::functionKey(5).scan,
                                pc::functionKey(7).scan, pc::functionKey(9).scan};
constexpr uint8_t kSlower[6] = {0, pc::functionKey(2).scan, pc::functionKey(4).scan, pc::functionKey(6).scan,
                                pc::functionKey(8).scan, pc::functionKey(10).scan};
constexpr uint16_t kStaleOccupant = 0xBEEF;

RunnerState state;

// The twin: its own PC and state, run by the runner's own passes.
struct Twin {
  std::optional<host::HeadlessHost> headless;
  std::optional<pc::Pc> machine;
  RunnerState state;
};
Twin twin;
constexpr int kTwinLooksEvery = 16;  // ticks

void checkTwin(pc::Pc& pc, int tick) {
  const bool sameScreen =
      std::memcmp(twin.machine->screen().bytes(), pc.screen().bytes(), pc::kScreenBytes) == 0;
  const bool sameCars = std::memcmp(twin.state.cars, state.cars, sizeof state.cars) == 0;
  if (!sameScreen || !sameCars) {
    std::fprintf(stderr, "tick %d: the twin run by the runner's passes has %s\n", tick,
                 sameScreen ? "another car table" : "another screen");
    std::abort();
  }
}

// The image position as it follows from the point, as the builder writes
// it: the byte and bit of pixel (x - 4, y), the bank of line y. Each move
// changes both together, so a car loaded so stays so.
bool imageFollowsPoint(const CarEntry& car) {
  if (car.y < 0) return false;
  const int left = car.x - 4;
  const int column = left >= 0 ? left / 8 : (left - 7) / 8;
  const int line = pc::lineOffset(car.y);
  return car.bank == car.y % 2 && car.phase == left - 8 * column &&
         static_cast<int16_t>(car.videoOffset) == line + column;
}

bool pointOnScreen(const CarEntry& car) {
  return car.x >= 0 && car.x < pc::kScreenWidth && car.y >= 0 && car.y < pc::kScreenHeight;
}

bool soundAtLoad[runner::kCars + 1];
bool followsAtLoad[runner::kCars + 1];

// The cars of the train led by `lead`, after a step of it: a car whose
// point was on the screen stays on it, and one whose image followed its
// point still does. (A damaged route can lead a car to the screen's very
// edge, where the moves leave out the image's bytes beyond the buffer.)
void checkCars(runner::CarRef lead) {
  for (int k = lead; k <= state.cars[lead].tailCar; ++k) {
    const CarEntry& car = state.cars[k];
    if ((soundAtLoad[k] && !pointOnScreen(car)) || (followsAtLoad[k] && !imageFollowsPoint(car))) {
      std::fprintf(stderr, "car %d: x %d y %d phase %d bank %d videoOffset %d\n", k, car.x, car.y, car.phase,
                   car.bank, car.videoOffset);
      std::abort();
    }
  }
}

// The character grid lies just after the screen buffer in the PC's screen:
// a move that wrote past the buffer's end would change it, though no text
// was written.
struct TextGrid {
  uint8_t chars[pc::kTextRows][pc::kTextColumns];
  uint8_t attributes[pc::kTextRows][pc::kTextColumns];
  bool operator==(const TextGrid&) const = default;
};

TextGrid textGridOf(const pc::Screen& screen) {
  TextGrid grid;
  std::memcpy(grid.chars, screen.chars(), sizeof grid.chars);
  std::memcpy(grid.attributes, screen.attributes(), sizeof grid.attributes);
  return grid;
}

TextGrid textGrid;

void checkTextGrid(const pc::Screen& screen) {
  if (!(textGridOf(screen) == textGrid)) {
    std::fprintf(stderr, "the character grid changed while the trains ran\n");
    std::abort();
  }
}

bool validOccupant(uint16_t occupant) {
  if (occupant == 0 || occupant == runner::kOccupantLoaded) return true;
  for (int t = 1; t <= runner::kTrains; ++t) {
    if (occupant == runner::kOccupantTrainBase + runner::kLeadCar[t]) return true;
  }
  return false;
}

// Every node of the route holds an occupant the runner gives; with
// `stale` also every entry beyond the route still holds what it held.
void checkNodes(bool stale) {
  if (state.nodeCount < 1 || state.nodeCount > runner::kNodeCapacity) std::abort();
  const int last = stale ? runner::kNodeCapacity : state.nodeCount;
  for (int n = 1; n <= last; ++n) {
    const uint16_t occupant = state.nodes[n].occupant;
    if (n <= state.nodeCount ? !validOccupant(occupant) : occupant != kStaleOccupant) {
      std::fprintf(stderr, "node %d of %d holds occupant %04Xh\n", n, state.nodeCount, occupant);
      std::abort();
    }
  }
}

// What an earlier load left in the table: entries full of references that
// lead anywhere. A load must never reach them.
void fillWithStaleNodes() {
  for (int n = 0; n <= runner::kNodeCapacity; ++n) {
    runner::TrackNode& node = state.nodes[n];
    std::memset(&node, 0xA5, sizeof node);
    node.next = static_cast<uint16_t>(n % runner::kNodeCapacity + 1);
    node.endA.link = runner::endARef(n);
    node.endB.branch = runner::endBRef(1);
    node.occupant = kStaleOccupant;
  }
}

// The passes of one tick, as the main loop makes them, with the cars
// checked after every step.
void tick(pc::Pc& pc) {
  for (int pass = runner::kPassesPerTick; pass >= 1; --pass) {
    runner::CarRef lead = runner::kLeadCar[1];
    for (int train = 1; train <= runner::kTrains && lead != 0; ++train) {
      CarEntry& car = state.cars[lead];
      if (pass == 1) car.movesLeft = car.speed;
      if (car.x != 0) {
        runner::stepTrain(state, pc, lead);
        checkCars(lead);
      }
      lead = car.nextTrain;
    }
  }
}

// A key to handleKey, which may write the status line: the grid is
// checked before and taken anew after.
void handle(pc::Pc& pc, uint8_t ch, uint8_t scan) {
  checkTextGrid(pc.screen());
  runner::handleKey(state, pc, ch, scan);
  runner::handleKey(twin.state, *twin.machine, ch, scan);
  textGrid = textGridOf(pc.screen());
}

void pressKey(pc::Pc& pc, uint8_t byte) {
  if (byte == kEsc) return;
  if (byte < 0x80) {
    handle(pc, byte, 0);
  } else {
    handle(pc, 0, static_cast<uint8_t>(byte & 0x7F));
  }
}

// Every train to +3 (from standstill at load), or from +3 to -3. The grid
// is checked once before the keys and taken anew once after them all.
void setAllSpeeds(pc::Pc& pc, const uint8_t* keys, int presses) {
  checkTextGrid(pc.screen());
  for (int t = 1; t <= runner::kTrains; ++t) {
    for (int i = 0; i < presses; ++i) {
      runner::handleKey(state, pc, 0, keys[t]);
      runner::handleKey(twin.state, *twin.machine, 0, keys[t]);
    }
  }
  textGrid = textGridOf(pc.screen());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = fuzz_support::fuzzDirectory();
  {
    std::ofstream out(dir / ("FUZZ." + std::string(traxel::kRouteExtension)), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const size_t keyCount = size % kRecord;
  const uint8_t* keys = data + size - keyCount;

  // The PC and the runner's state in storage that lives on from input to
  // input, each made afresh.
  static std::optional<host::HeadlessHost> headless;
  static std::optional<pc::Pc> machine;
  pc::DriveMap drives;
  drives.directory.fill(dir.string());
  machine.reset();
  headless.emplace(host::KeyScript{}, nullptr);
  machine.emplace(*headless, drives);
  pc::Pc& pc = *machine;

  std::memset(&state, 0, sizeof state);
  fillWithStaleNodes();
  runner::startRunner(state);
  runner::nameRoute(state, "FUZZ");

  const bool loaded = runner::loadRoute(state, pc);
  // Loaded or not, the route file is closed again.
  if (pc.files().openCount() != 0 || state.routeFile != -1) std::abort();
  if (!loaded) return 0;
  checkNodes(true);
  for (int k = 1; k <= runner::kCars; ++k) {
    soundAtLoad[k] = pointOnScreen(state.cars[k]);
    followsAtLoad[k] = imageFollowsPoint(state.cars[k]);
  }
  textGrid = textGridOf(pc.screen());

  // The twin starts from the same load: the state and the screen copied.
  twin.machine.reset();
  twin.headless.emplace(host::KeyScript{}, nullptr);
  twin.machine.emplace(*twin.headless, drives);
  twin.machine->screen() = pc.screen();
  std::memcpy(static_cast<void*>(&twin.state), &state, sizeof state);

  setAllSpeeds(pc, kFaster, 3);
  size_t nextKey = 0;
  for (int t = 0; t < kTicks; ++t) {
    if (t == kTicks / 2) setAllSpeeds(pc, kSlower, 6);
    // The keys spread over the run, at most one a tick as the main loop takes them.
    if (nextKey < keyCount && static_cast<size_t>(t) * keyCount >= nextKey * kTicks) {
      pressKey(pc, keys[nextKey++]);
    }
    tick(pc);
    runner::runPasses(twin.state, *twin.machine);
    if (t % kTwinLooksEvery == kTwinLooksEvery - 1) checkTwin(pc, t);
    checkNodes(false);
  }
  checkNodes(true);
  checkTextGrid(pc.screen());
  checkTwin(pc, kTicks);
  return 0;
}
