// Route files for the runner's tests, written from records, and small
// helpers to run the runner or its loaders on a headless PC.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/route_records.h"
#include "platform/files.h"
#include "runner/shell/shell.h"
#include "runner/state.h"

namespace runner_testing {

namespace fs = std::filesystem;

using CarRecords = std::array<traxel::TrainCarRecord, runner::kCars + 1>;  // cars 1..37

// A track record from its start and end points and its join words.
struct Segment {
  int16_t startX, startY, endX, endY;
  int16_t endToStart = 0;
  int16_t startToEnd = 0;
};

inline traxel::TrackRecord trackRecord(const Segment& s) {
  traxel::TrackRecord r;
  r.startX = s.startX;
  r.startY = s.startY;
  r.endX = s.endX;
  r.endY = s.endY;
  r.endToStart = s.endToStart;
  r.startToEnd = s.startToEnd;
  return r;
}

// A straight line of `count` horizontal segments of 5 cells eastward from
// (4, y), joined end to start, as the builder lays it.
inline std::vector<traxel::TrackRecord> straightLine(int count, int16_t y = 4) {
  std::vector<traxel::TrackRecord> track;
  for (int k = 1; k <= count; ++k) {
    const auto startX = static_cast<int16_t>(4 + 80 * (k - 1));
    track.push_back(trackRecord({startX, y, static_cast<int16_t>(startX + 80), y,
                                 static_cast<int16_t>(k < count ? k + 1 : 0),
                                 static_cast<int16_t>(k - 1)}));
  }
  return track;
}

// A placed car as the builder writes it: phase, bank and videoOffset from
// its point.
inline traxel::TrainCarRecord placedCar(int x, int y, int segment, int endOffset) {
  traxel::TrainCarRecord car;
  car.phase = static_cast<uint8_t>((x - 4) % 8);
  car.bank = static_cast<uint8_t>(y % 2);
  car.carX = static_cast<int16_t>(x);
  car.carY = static_cast<int16_t>(y);
  car.segmentNumber = static_cast<int16_t>(segment);
  car.videoOffset = static_cast<int16_t>(8192 * (y % 2) + 80 * (y / 2) + (x - 4) / 8);
  car.endOffset = static_cast<int16_t>(endOffset);
  return car;
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string recordText(const traxel::RecordBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The bytes of a route file: the track records, the terminator, then cars 1..37.
inline std::string routeBytes(const std::vector<traxel::TrackRecord>& track, const CarRecords& cars) {
  std::string out;
  for (const traxel::TrackRecord& r : track) out += recordText(traxel::encodeTrackRecord(r));
  out += recordText(traxel::terminatorRecord());
  for (int k = 1; k <= runner::kCars; ++k) out += recordText(traxel::encodeTrainCarRecord(cars[k]));
  return out;
}

inline void writeRoute(const fs::path& path, const std::vector<traxel::TrackRecord>& track,
                       const CarRecords& cars = {}) {
  writeBytes(path, routeBytes(track, cars));
}

// Every drive, the current one included, at one directory.
inline pc::DriveMap drivesAt(const fs::path& dir) {
  pc::DriveMap drives;
  for (std::string& d : drives.directory) d = dir.string();
  return drives;
}

// A zeroed runner state (too big to sit on the stack comfortably), with no
// route file open.
inline std::unique_ptr<runner::RunnerState> freshState() {
  auto state = std::make_unique<runner::RunnerState>();
  state->routeFile = -1;
  return state;
}

// Names the route as the runner's start, the catalogue and the name entry
// would: the route extension, the drive and the name.
inline void chooseRoute(runner::RunnerState& s, std::string_view name, uint8_t drive = 0) {
  const traxel::ExtensionField extension = traxel::routeExtensionField();
  std::memcpy(s.routeName.extension, extension.text, sizeof s.routeName.extension);
  s.routeName.drive = drive;
  runner::nameRoute(s, name);
}

inline std::string routeNameText(const runner::RunnerState& s) {
  return std::string(s.routeName.name, sizeof s.routeName.name);
}

}  // namespace runner_testing
