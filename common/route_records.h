// The route file's 28-byte records: track segments, the terminator and the
// train cars. Every word is a signed 16-bit value, low byte first, whatever
// the byte order of the machine the programs run on.
#pragma once

#include <array>
#include <cstdint>

#include "common/route_format.h"

namespace traxel {

using RecordBytes = std::array<uint8_t, kRecordBytes>;

// One straight track segment, words 1 to 14 in file order.
struct TrackRecord {
  int16_t endToStart = 0;
  int16_t startToEnd = 0;
  int16_t startX = 0;
  int16_t startY = 0;
  int16_t endX = 0;
  int16_t endY = 0;
  int16_t endBranchToStart = 0;
  int16_t endBranchToEnd = 0;
  int16_t endSwitchLabel = 0;
  int16_t startBranchToStart = 0;
  int16_t startBranchToEnd = 0;
  int16_t startSwitchLabel = 0;
  int16_t startToStart = 0;
  int16_t endToEnd = 0;

  bool operator==(const TrackRecord&) const = default;
};

// One car; words 1 to 6 are used and bytes 12 to 27 are zero.
struct TrainCarRecord {
  uint8_t phase = 0;  // word 1, low byte
  uint8_t bank = 0;   // word 1, high byte
  int16_t carX = 0;
  int16_t carY = 0;
  int16_t segmentNumber = 0;
  int16_t videoOffset = 0;
  int16_t endOffset = 0;

  bool operator==(const TrainCarRecord&) const = default;
};

// Word w (1 to 14) of a record, as a signed 16-bit value.
int16_t recordWord(const RecordBytes& bytes, int w);
void setRecordWord(RecordBytes& bytes, int w, int16_t value);

RecordBytes encodeTrackRecord(const TrackRecord& r);
TrackRecord decodeTrackRecord(const RecordBytes& bytes);

// The terminator: 28 zero bytes. A reader knows it by startX = 0.
RecordBytes terminatorRecord();
bool isTerminator(const RecordBytes& bytes);

RecordBytes encodeTrainCarRecord(const TrainCarRecord& r);
TrainCarRecord decodeTrainCarRecord(const RecordBytes& bytes);

}  // namespace traxel
