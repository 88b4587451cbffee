// Small layouts for the laying tests: grids built from pen-down paths of unit
// links (as the sketch conversion makes them), trains set down as placement
// does, the laying steps run in the main flow's order, and the route file
// written through a headless PC.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/state.h"
#include "common/route_records.h"

namespace laying_tests {

struct Cell {
  int x;
  int y;
};

// A zeroed state with the train tables filled, as the main flow fills them.
std::unique_ptr<builder::BuilderState> emptyLayout();

// Lays a pen-down path from cell (x, y): each character '1' to '8' is one
// move in that CellDirection. A move links the two cells under the rules of
// the sketch conversion (at most four links a cell, one link pair per cell
// pair). Returns the cell where the path ends.
Cell layPath(builder::BuilderState& s, Cell from, std::string_view moves);
// n moves in direction d from cell (x, y).
Cell layRun(builder::BuilderState& s, Cell from, int d, int n);

// Puts train t on the track at cell c in direction d the way train placement
// does once a direction fits: the front car on the cell's pixel point, the
// others behind it at steps of (10, 5) pixels along d.
void placeTrain(builder::BuilderState& s, int t, Cell c, int d);

// The four laying passes.
void layTrack(builder::BuilderState& s);

// A track record from cell `from` to cell `to` with the join, branch and
// label words of `words` (its points are replaced).
traxel::TrackRecord track(Cell from, Cell to, traxel::TrackRecord words = {});

// The bytes a route file must hold: the track records, the terminator and
// 37 car records, all zero except the given ones (car number, record).
std::string routeBytes(const std::vector<traxel::TrackRecord>& tracks,
                       const std::vector<std::pair<int, traxel::TrainCarRecord>>& cars);

// What one run of the laying and output steps left behind.
struct Written {
  int exitStatus = 0;
  std::string fileBytes;         // the route file after the main flow closed it
  std::string bytesBeforeClose;  // the route file on disk just before closing
};

// Runs every step from the crossing pass to the writer on s with a headless
// PC, with ROUTE.RR opened in a fresh directory (holding `existing` first
// when it is not empty), then closes the file as the main flow does.
Written layAndWrite(builder::BuilderState& s, const std::string& directoryName,
                    const std::string& existing = "");

// A readable rendering of a route file's records, to show what differs.
std::string describeRoute(const std::string& bytes);

}  // namespace laying_tests
