/*
 * Judges from the bytes alone whether they have a route file's shape: the size first, then a
 * search for the first terminator, then a count of the records behind it.
 */
#include "common/route_check.h"

#include <cstring>

#include "common/route_records.h"

namespace traxel {

int routeFileFault(const uint8_t* bytes, size_t size) {
  if (size == 0 || size % kRecordBytes != 0 || size > static_cast<size_t>(kLargestRouteBytes)) {
    return kRouteNotWholeRecords;
  }
  const int records = static_cast<int>(size / kRecordBytes);
  const auto recordAt = [&](int i) {
    RecordBytes record;
    std::memcpy(record.data(), bytes + static_cast<ptrdiff_t>(i) * kRecordBytes, record.size());
    return record;
  };
  int terminator = -1;
  if (isTerminator(recordAt(0))) {
    terminator = 0;
  } else {
    for (int i = 1; i <= kMostTrackRecords && i < records; ++i) {
      if (isTerminator(recordAt(i))) {
        terminator = i;
        break;
      }
    }
  }
  if (terminator < 0) return kRouteNoTerminator;
  // With the terminator at index 10 the file needs 48 records: 48 - 10 - 1 = 37.
  if (records - terminator - 1 != kCarRecords) return kRouteNoCars;
  return kRouteSound;
}

}  // namespace traxel
