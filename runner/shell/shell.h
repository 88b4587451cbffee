// The runner's shell: the title and menu screen, the route catalogue and
// name entry, the two loaders that turn a route file into the node table
// and the car table, and the passes of the animation loop.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/route_records.h"
#include "platform/pc.h"
#include "runner/state.h"

namespace runner {

// ---- Title and menu screen -------------------------------------------------

// Clears the text screen and paints the banner, the notice line and the
// three menu prompts.
void paintMenu(pc::Pc& pc);

// Shown bright at row 22, column 9 when a route cannot be loaded.
inline constexpr char kLoadFailedText[] = " Unknown route, re-enter \"R\", \"L\" or \"Q\" ";

// ---- Catalogue and name entry ----------------------------------------------

// The prompt line: the catalogue's drive prompt, then the route name
// prompt over it, both from this row and column.
inline constexpr int kPromptRow = 24;
inline constexpr int kPromptColumn = 9;
inline constexpr char kDrivePromptText[] = "Select diskette drive ID (A/B/C/D)";

// Asks for a drive (A to D), keeps it in the route name for every later
// load, and lists the route files found there in columns of 15 names.
void showCatalogue(RunnerState& s, pc::Pc& pc);

// Asks for the route name and stores it, as typed and padded with blanks,
// in the route name; the drive and the extension are left as they are.
void enterRouteName(RunnerState& s, pc::Pc& pc);

// Stores a route name as the name entry does: at most 8 characters, as
// typed, padded with blanks. The drive and the extension stay as they are.
void nameRoute(RunnerState& s, std::string_view name);

// The catalogue writes at most this many names: eight columns of 15.
inline constexpr int kCatalogueNames = 120;

// ---- Track loader ------------------------------------------------------------

// Results of the track loader.
inline constexpr int kTrackLoaded = 0;
inline constexpr int kRouteNotOpened = 2;
inline constexpr int kFirstRecordUnread = 4;

// Opens the route file named by the route name and builds the node table
// from its track records, up to and including the terminator. On success
// the file stays open (s.routeFile) for the car loader.
int loadTrack(RunnerState& s, pc::Pc& pc);

// Builds node n of the table from one track record. References to nodes the
// table cannot hold are left null here; those beyond the last node of the
// route are nulled once the whole track has been read.
void buildNode(RunnerState& s, int n, const traxel::TrackRecord& record);

// ---- Car loader --------------------------------------------------------------

// Reads the 37 car records that follow the terminator, refills the car
// table, marks the occupied nodes and draws the placed cars; then closes
// the route file.
void loadCars(RunnerState& s, pc::Pc& pc);

// Puts a placed car on its node and draws it: its target end is the end of
// node segmentNumber its endOffset names, and that node is marked. A car
// that names no node of this route, or no end of it, is drawn all the same
// but marks no node and gets no target end: its train is never stepped.
void placeCar(RunnerState& s, pc::Pc& pc, CarEntry& car, int16_t segmentNumber);

// ---- Main loop -----------------------------------------------------------------

inline constexpr uint16_t kPassesPerTick = 3;

// Runs the track loader and, when it succeeds, switches to graphics mode,
// draws the track, loads the cars and writes the route label. On failure
// writes the failure message over the screen as it stands. True on success.
bool loadRoute(RunnerState& s, pc::Pc& pc);

// The motion passes of one tick: three passes over the five trains, the
// last one first refilling each lead car's movesLeft from its speed.
void runPasses(RunnerState& s, pc::Pc& pc);

// Hooks the timer tick and animates until Esc; then text mode 3 again with
// the tick unhooked. The caller repaints the menu.
void animate(RunnerState& s, pc::Pc& pc);

}  // namespace runner
