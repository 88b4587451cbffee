// Train placement: a cursor moves from cell to cell over the sketched track,
// and the keys 1 to 5 put that train on a straight stretch of links leaving
// the cursor's cell. Esc takes every train off; ":" ends the phase.
#include <string_view>

#include "builder/editing/editing.h"
#include "builder/editing/keypad.h"
#include "builder/images.h"
#include "common/directions.h"

namespace builder {

namespace {

// The phase's title and 25 blanks, on the character row below the lattice.
constexpr std::string_view kPlaceTrains = "PLACE TRAINS                         ";
static_assert(kPlaceTrains.size() == 12 + 25);

constexpr int kStartOverHz = 800;
constexpr int kStartOverTicks = 4;

// Cars stand 10 pixels apart across and 5 scan lines apart up and down,
// 5/8 of a cell on both axes.
constexpr int kCarStepX = 10;
constexpr int kCarStepY = 5;

void setTrainAt(BuilderState& s, int carX, int carY, int train) {
  const int x = nearestColumn(carX);
  const int y = nearestRow(carY);
  if (traxel::cellOnLattice(x, y)) s.grid[x][y].trainAt = static_cast<int16_t>(train);
}

void xorPlacementCursor(BuilderState& s, pc::Screen& screen) {
  screen.xorBitmap(cellPointX(s.placeX), cellPointY(s.placeY), kCursorImage);
}

void startOver(BuilderState& s, pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  for (int r = 1; r <= kCars; ++r) {
    if (s.cars[r].carX != 0) xorCar(screen, s.cars[r].carX, s.cars[r].carY);
    s.cars[r] = CarRow{};
  }
  for (int x = 1; x <= kColumns; ++x) {
    for (int y = 1; y <= kRows; ++y) s.grid[x][y].trainAt = 0;
  }
  for (int t = 1; t <= kTrains; ++t) s.trainPlaced[t] = 0;
  pc.beep(kStartOverHz, kStartOverTicks);
  if (s.placeCursorShown != 0) xorPlacementCursor(s, screen);
  s.placeX = 1;
  s.placeY = 1;
  xorPlacementCursor(s, screen);
  s.placeCursorShown = 1;
}

void takeTrainOff(BuilderState& s, pc::Screen& screen, int t) {
  const int first = s.firstCarRow[t];
  for (int r = first; r < first + s.carsPerTrain[t]; ++r) {
    xorCar(screen, s.cars[r].carX, s.cars[r].carY);
    setTrainAt(s, s.cars[r].carX, s.cars[r].carY, 0);
  }
  s.trainPlaced[t] = 0;
}

void placeTrain(BuilderState& s, pc::Pc& pc, int t) {
  const int x = s.placeX;
  const int y = s.placeY;
  int d = 0;
  if (placementAt(s, t, x, y, d) != Placement::fits) return;

  // Only now is the train taken off its old place, so that its own cells
  // counted as occupied in the fit test.
  pc::Screen& screen = pc.screen();
  if (s.trainPlaced[t] != 0) takeTrainOff(s, screen, t);

  int carX = cellPointX(x);
  int carY = cellPointY(y);
  const int first = s.firstCarRow[t];
  for (int r = first; r < first + s.carsPerTrain[t]; ++r) {
    s.cars[r].carX = static_cast<int16_t>(carX);
    s.cars[r].carY = static_cast<int16_t>(carY);
    xorCar(screen, carX, carY);
    setTrainAt(s, carX, carY, t);
    carX += kCarStepX * traxel::columnStep[d];
    carY += kCarStepY * traxel::rowStep[d];
  }
  s.trainPlaced[t] = static_cast<int16_t>(t);
}

void moveCursor(BuilderState& s, pc::Screen& screen, traxel::CellDirection d) {
  const int x = s.placeX + traxel::columnStep[d];
  const int y = s.placeY + traxel::rowStep[d];
  if (!traxel::cellOnLattice(x, y)) return;
  xorPlacementCursor(s, screen);
  s.placeX = static_cast<int16_t>(x);
  s.placeY = static_cast<int16_t>(y);
  xorPlacementCursor(s, screen);
}

}  // namespace

int fitDirection(const BuilderState& s, int t, int x, int y) {
  for (int d = 1; d <= traxel::kDirections; ++d) {
    if (s.grid[x][y].link[d] == 0) continue;
    const int length = runLength(s.carsPerTrain[t], d);
    int ax = x;
    int ay = y;
    bool fits = true;
    for (int step = 0; step < length && fits; ++step) {
      const int nx = ax + traxel::columnStep[d];
      const int ny = ay + traxel::rowStep[d];
      const GridCell& cell = s.grid[ax][ay];
      fits = traxel::cellOnLattice(nx, ny) && cell.trainAt <= 0 && cell.link[d] != 0;
      ax = nx;
      ay = ny;
    }
    if (fits) return d;
  }
  return 0;
}

Placement placementAt(const BuilderState& s, int t, int x, int y, int& direction) {
  direction = 0;
  if (s.grid[x][y].linkCount == 0) return Placement::noTrack;
  direction = fitDirection(s, t, x, y);
  return direction != 0 ? Placement::fits : Placement::noRoom;
}

void placeTrains(BuilderState& s, pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  screen.setCursor(24, 0);
  screen.print(kPlaceTrains);  // no line end: the row stays as it is
  startOver(s, pc);

  for (;;) {
    const pc::Key key = pc.waitKey();
    if (key.ch == ':') return;
    if (key.ch == pc::ascii::esc) {
      startOver(s, pc);
    } else if (key.ch >= '1' && key.ch <= '5') {
      s.selectedTrain = static_cast<int16_t>(key.ch - '0');
      s.trainKeyCount = static_cast<uint16_t>(s.trainKeyCount + 1);
      placeTrain(s, pc, s.selectedTrain);
    } else if (key.ch == 0) {
      const traxel::CellDirection d = directionOfKeypadCode(key.scan);
      if (d != 0) moveCursor(s, screen, d);
    }
  }
}

}  // namespace builder
