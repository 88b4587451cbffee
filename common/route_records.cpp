/*
 * Turns 28-byte records into structs and back, word by word. Both directions go through recordWord
 * and setRecordWord, which set the byte order by shifts. Track records take their word order from
 * one table of member pointers; car records spell theirs out.
 */
#include "common/route_records.h"

namespace traxel {

// Words count from 1, so w = 3 reads bytes 4 and 5. Bytes FEh, FFh join to FFFEh, which is -2.
int16_t recordWord(const RecordBytes& bytes, int w) {
  const int at = 2 * (w - 1);
  const auto raw = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  return static_cast<int16_t>(raw);
}

void setRecordWord(RecordBytes& bytes, int w, int16_t value) {
  const int at = 2 * (w - 1);
  const auto raw = static_cast<uint16_t>(value);
  bytes[at] = static_cast<uint8_t>(raw & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(raw >> 8);
}

namespace {

// The fields of a TrackRecord in word order, so encoder and decoder share one list.
constexpr int16_t TrackRecord::*kTrackWords[14] = {
    &TrackRecord::endToStart,       &TrackRecord::startToEnd,
    &TrackRecord::startX,           &TrackRecord::startY,
    &TrackRecord::endX,             &TrackRecord::endY,
    &TrackRecord::endBranchToStart, &TrackRecord::endBranchToEnd,
    &TrackRecord::endSwitchLabel,   &TrackRecord::startBranchToStart,
    &TrackRecord::startBranchToEnd, &TrackRecord::startSwitchLabel,
    &TrackRecord::startToStart,     &TrackRecord::endToEnd,
};

}  // namespace

RecordBytes encodeTrackRecord(const TrackRecord& r) {
  RecordBytes bytes{};
  // Reordering the table would change the file format in both directions at once, so encoding and
  // decoding again would not show it.
  for (int w = 1; w <= 14; ++w) setRecordWord(bytes, w, r.*kTrackWords[w - 1]);
  return bytes;
}

TrackRecord decodeTrackRecord(const RecordBytes& bytes) {
  TrackRecord r;
  for (int w = 1; w <= 14; ++w) r.*kTrackWords[w - 1] = recordWord(bytes, w);
  return r;
}

RecordBytes terminatorRecord() { return RecordBytes{}; }

// Word 3 is a track record's startX, and lattice points begin at x = 4, so 0 cannot be a segment
// on the lattice. The other 26 bytes are not looked at.
bool isTerminator(const RecordBytes& bytes) { return recordWord(bytes, 3) == 0; }

RecordBytes encodeTrainCarRecord(const TrainCarRecord& r) {
  RecordBytes bytes{};
  bytes[0] = r.phase;
  bytes[1] = r.bank;
  setRecordWord(bytes, 2, r.carX);
  setRecordWord(bytes, 3, r.carY);
  setRecordWord(bytes, 4, r.segmentNumber);
  setRecordWord(bytes, 5, r.videoOffset);
  setRecordWord(bytes, 6, r.endOffset);
  return bytes;
}

TrainCarRecord decodeTrainCarRecord(const RecordBytes& bytes) {
  TrainCarRecord r;
  r.phase = bytes[0];
  r.bank = bytes[1];
  r.carX = recordWord(bytes, 2);
  r.carY = recordWord(bytes, 3);
  r.segmentNumber = recordWord(bytes, 4);
  r.videoOffset = recordWord(bytes, 5);
  r.endOffset = recordWord(bytes, 6);
  return r;
}

}  // namespace traxel
