#include "builder/builder.h"

#include <string_view>

#include "builder/editing/editing.h"
#include "builder/laying/laying.h"

namespace builder {

namespace {

constexpr std::string_view kLayingTrackFor = "  Laying Track for ";

std::string_view layoutName(const BuilderState& s) {
  return std::string_view(s.layoutName, static_cast<size_t>(s.layoutNameLength));
}

}  // namespace

void runBuilder(BuilderState& s, pc::Pc& pc) {
  pc::Screen& screen = pc.screen();

  // The text mode that is current is set again, which clears the screen.
  s.startMode = screen.mode();
  screen.setMode(s.startMode);
  fillTrainTables(s);

  s.phase = Phase::title;
  showTitle(pc);
  s.phase = Phase::name;
  enterLayoutName(s, pc);
  openRouteFile(s, pc);

  s.phase = Phase::sketch;
  runSketchEditor(s, pc);
  convertSketch(s, pc);
  s.phase = Phase::placing;
  placeTrains(s, pc);
  s.phase = Phase::busy;

  screen.setMode(pc::video::bwText80);
  screen.clear();
  screen.setCursor(0, 0);
  screen.print(kLayingTrackFor);
  screen.print(layoutName(s));
  screen.newLine();

  // No key is read from here on.
  crossingPass(s);
  junctionPass(s);
  straighteningPass(s);
  tracingPass(s);
  drawingStep(s, pc);
  linkingPass(s);
  switchPass(s);
  attachCars(s, pc);
  writeRouteFile(s, pc);

  // The name stays on the screen only while the file is closed; the records
  // reach the disk here.
  screen.clear();
  screen.setMode(pc::video::bwText80);
  screen.setCursor(0, 0);
  screen.print(layoutName(s));
  screen.newLine();
  const pc::FileError error = pc.files().closeRecordFile(s.routeFile);
  if (error != pc::FileError::none) pc.fail(error);
  screen.clear();
  if (screen.mode() != s.startMode) screen.setMode(s.startMode);
}

}  // namespace builder
