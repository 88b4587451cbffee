// Whether bytes hold a route file as the runner reads one, asked of a file
// that has come from outside (a share link) before it is stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/route_format.h"

namespace traxel {

// The largest route file the runner reads whole: the most track records, the
// terminator and the car records.
inline constexpr int kLargestRouteBytes = (kMostTrackRecords + 1 + kCarRecords) * kRecordBytes;

// What is wrong with a route file, by number.
enum RouteFault : int {
  kRouteSound = 0,
  kRouteNotWholeRecords = 1,  // not whole 28-byte records (or none, or more than the largest)
  kRouteNoTerminator = 2,     // no terminator where the track must end
  kRouteNoCars = 3,           // not the 37 car records after the track
};

// Whole 28-byte records; track records (the first record always counts as
// track) up to the builder's most, ended by the all-zero terminator; then
// the 37 car records, and nothing after them. A layout without track,
// whose first record is the terminator, is one too.
int routeFileFault(const uint8_t* bytes, size_t size);

}  // namespace traxel
