// Any 28 bytes decode to records that encode back to the same bytes (a car
// record keeps its first 12 bytes; the rest of it is always written as zero).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/route_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  traxel::RecordBytes bytes{};
  std::memcpy(bytes.data(), data, size < bytes.size() ? size : bytes.size());
  if (traxel::encodeTrackRecord(traxel::decodeTrackRecord(bytes)) != bytes) std::abort();
  const traxel::RecordBytes car = traxel::encodeTrainCarRecord(traxel::decodeTrainCarRecord(bytes));
  if (std::memcmp(car.data(), bytes.data(), 12) != 0) std::abort();
  for (size_t i = 12; i < car.size(); ++i) {
    if (car[i] != 0) std::abort();
  }
  if (traxel::isTerminator(bytes) != (bytes[4] == 0 && bytes[5] == 0)) std::abort();
  return 0;
}
