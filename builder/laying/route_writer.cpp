// The route file writer: the segment table as track records 1 to
// segmentCount, one all-zero terminator record, then exactly 37 car records.
// Each record is written at its number; the file is not shortened, so an
// older, longer file keeps its records beyond the new ones. The platform
// gathers the records beside the old file and puts them in its place only
// when the main flow closes the file, so a failure never leaves it torn.
#include "builder/laying/laying.h"
#include "common/route_records.h"

namespace builder {

namespace {

void writeRecord(BuilderState& s, pc::Pc& pc, int32_t number, const traxel::RecordBytes& bytes) {
  const pc::FileError error = pc.files().writeRecord(s.routeFile, number, bytes);
  if (error != pc::FileError::none) pc.fail(error);
}

traxel::TrainCarRecord carRecordOf(const CarRow& car) {
  traxel::TrainCarRecord r;
  const auto phaseBank = static_cast<uint16_t>(car.phaseBank);
  r.phase = static_cast<uint8_t>(phaseBank & 0xFF);
  r.bank = static_cast<uint8_t>(phaseBank >> 8);
  r.carX = car.carX;
  r.carY = car.carY;
  r.segmentNumber = car.segmentNumber;
  r.videoOffset = car.videoOffset;
  r.endOffset = car.endOffset;
  return r;
}

}  // namespace

void writeRouteFile(BuilderState& s, pc::Pc& pc) {
  const int32_t segments = s.segmentCount;
  for (int32_t r = 1; r <= segments; ++r) {
    writeRecord(s, pc, r, traxel::encodeTrackRecord(s.segments[r]));
  }
  writeRecord(s, pc, segments + 1, traxel::terminatorRecord());
  for (int32_t k = 1; k <= kCars; ++k) {
    writeRecord(s, pc, segments + 1 + k, traxel::encodeTrainCarRecord(carRecordOf(s.cars[k])));
  }
}

}  // namespace builder
