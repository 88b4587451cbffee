/*
 * Turns the builder's tables into a View by copying, leaving the tables unchanged. viewOf starts
 * from an all-zero View and fills in the fields that belong to the current phase; the rest stay 0.
 * While placing, the cursor comes first, because the selected train's placement is worked out at
 * the cell setCursor stored.
 */
#include "builder/view.h"

namespace builder {

namespace {

// The cell whose pixel point is (x, y).
int8_t columnOfPoint(int x) { return static_cast<int8_t>((x - traxel::kFirstPointX) / traxel::kCellWidth + 1); }
int8_t rowOfPoint(int y) { return static_cast<int8_t>((y - traxel::kFirstPointY) / traxel::kCellHeight + 1); }

// A cell off the lattice leaves the cursor fields at 0, which viewOf takes as no cursor.
void setCursor(View& v, int column, int row) {
  if (!traxel::cellOnLattice(column, row)) return;
  v.cursorColumn = static_cast<int8_t>(column);
  v.cursorRow = static_cast<int8_t>(row);
  v.cursorX = static_cast<int16_t>(cellPointX(column));
  v.cursorY = static_cast<int16_t>(cellPointY(row));
}

}  // namespace

View viewOf(const BuilderState& s) {
  View v{};
  v.phase = s.phase;
  if (s.phase == Phase::sketch || s.phase == Phase::placing || s.phase == Phase::busy) {
    // Clamped to 0..256; the View's name has 257 zeroed bytes, so a full name still ends in 0.
    const int length = s.layoutNameLength < 0 ? 0 : s.layoutNameLength > kNameCapacity ? kNameCapacity
                                                                                        : s.layoutNameLength;
    for (int i = 0; i < length; ++i) v.layoutName[i] = s.layoutName[i];
  }
  if (s.phase == Phase::sketch) {
    setCursor(v, columnOfPoint(s.cursorX), rowOfPoint(s.cursorY));
    v.penDown = s.pen != 0;
    v.moves = s.moveCount;
  }
  if (s.phase == Phase::placing) {
    if (s.placeCursorShown != 0) setCursor(v, s.placeX, s.placeY);
    v.trainKeys = s.trainKeyCount;
    const int t = s.selectedTrain;
    if (t >= 1 && t <= kTrains) {
      v.selectedTrain = static_cast<int8_t>(t);
      int direction = 0;
      if (v.cursorColumn != 0) v.selectedPlacement = placementAt(s, t, v.cursorColumn, v.cursorRow, direction);
    }
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        // Column 1 sets bit 0 and column 40 bit 39, hence the 64-bit shift.
        if (s.grid[column][row].linkCount > 0) v.trackRows[row] |= uint64_t{1} << (column - 1);
      }
    }
    for (int train = 1; train <= kTrains; ++train) {
      // Row 0 exists in the table, so a firstCarRow still at 0 is a valid index here.
      const CarRow& lead = s.cars[s.firstCarRow[train]];
      if (s.trainPlaced[train] == 0 || lead.carX == 0) continue;
      v.trains[train] = {true, static_cast<int8_t>(nearestColumn(lead.carX)),
                         static_cast<int8_t>(nearestRow(lead.carY))};
    }
  }
  return v;
}

}  // namespace builder
