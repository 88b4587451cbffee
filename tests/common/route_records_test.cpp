/*
 * Pins the binary route records to exact bytes, so a change in word order or byte order fails here
 * even if encoding and decoding still agree with each other. Terminator detection and the
 * direction tables are checked as well.
 */
#include "common/route_records.h"

#include <gtest/gtest.h>

#include "common/directions.h"

namespace traxel {
namespace {

TEST(RouteRecords, TrackRecordWordsAreLittleEndianInFileOrder) {
  TrackRecord r;
  r.endToStart = 2;
  r.startToEnd = 0x0102;
  // 628 is 0x0274, so it must appear as 0x74, 0x02 in bytes 4 and 5.
  r.startX = 628;
  r.startY = 188;
  r.endX = 4;
  r.endY = 4;
  r.endSwitchLabel = 65;
  r.endToEnd = -2;  // negative values survive as two's complement
  const RecordBytes b = encodeTrackRecord(r);
  const RecordBytes expected = {2, 0, 0x02, 0x01, 0x74, 0x02, 188, 0, 4, 0, 4, 0, 0, 0,
                                0, 0, 65, 0,   0,    0,    0,    0, 0, 0, 0, 0, 0xFE, 0xFF};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(decodeTrackRecord(b), r);
}

TEST(RouteRecords, TrainCarRecordUsesSixWordsAndZeroTail) {
  TrainCarRecord car{6, 1, 36, 9, 1, 8516, 20};
  const RecordBytes b = encodeTrainCarRecord(car);
  const RecordBytes expected = {6, 1, 36, 0, 9, 0, 1, 0, 0x44, 0x21, 20, 0, 0, 0,
                                0, 0, 0,  0, 0, 0, 0, 0, 0,    0,    0,  0, 0, 0};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(decodeTrainCarRecord(b), car);

  RecordBytes negative{};
  // Words count from 1, so word 2 is bytes 2 and 3, which a car record reads as carX; -32768 is
  // 0x8000.
  setRecordWord(negative, 2, -32768);
  EXPECT_EQ(negative[2], 0x00);
  EXPECT_EQ(negative[3], 0x80);
  EXPECT_EQ(decodeTrainCarRecord(negative).carX, -32768);
}

TEST(RouteRecords, TerminatorIsKnownByStartX) {
  EXPECT_TRUE(isTerminator(terminatorRecord()));
  RecordBytes b = terminatorRecord();
  b[0] = 7;  // other words do not matter
  EXPECT_TRUE(isTerminator(b));
  // Word 3 is startX; 4 is the smallest real coordinate.
  setRecordWord(b, 3, 4);
  EXPECT_FALSE(isTerminator(b));
}

TEST(CellDirections, TablesAgree) {
  for (int d = 1; d <= 8; ++d) {
    EXPECT_EQ(opposite[opposite[d]], d);
    EXPECT_EQ(columnStep[opposite[d]], -columnStep[d]);
    EXPECT_EQ(rowStep[opposite[d]], -rowStep[d]);
    EXPECT_EQ(runnerStepX[d], 2 * columnStep[d]);
    EXPECT_EQ(runnerStepY[d], rowStep[d]);
  }
}

}  // namespace
}  // namespace traxel
