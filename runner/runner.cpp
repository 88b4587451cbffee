// The runner's main loop: the menu keys, loading a route, and the animation
// driven by the timer tick.
#include "runner/runner.h"

#include <cstring>
#include <string_view>

#include "runner/cars.h"
#include "runner/railway/railway.h"
#include "runner/shell/shell.h"
#include "runner/shell/write_text.h"

namespace runner {

namespace {

// The user timer tick's handler: it only raises the tick flag. Ticks that
// come while the flag is still up are lost, so a slow tick slows the trains
// rather than making them catch up.
void onTick(void* context) { static_cast<RunnerState*>(context)->tickFlag = 1; }

void drawTrack(RunnerState& s, pc::Pc& pc) {
  // Node 1 first, then along next; the walk is bounded by the nodes loaded.
  int node = 1;
  for (int drawn = 0; node != 0 && drawn < s.nodeCount; ++drawn) {
    drawTrackNode(s, pc, node);
    node = s.nodes[node].next;
  }
}

void writeRouteLabel(RunnerState& s, pc::Pc& pc) {
  char label[14] = {'R', 'o', 'u', 't', 'e', ' '};
  std::memcpy(label + 6, s.routeName.name, sizeof s.routeName.name);
  writeText(pc, 24, 64, std::string_view(label, sizeof label), pc::kNormal);
}

}  // namespace

bool loadRoute(RunnerState& s, pc::Pc& pc) {
  if (loadTrack(s, pc) != kTrackLoaded) {
    // The menu or catalogue stays as it is, with the typed name below it.
    writeText(pc, 22, 9, kLoadFailedText, pc::kBright);
    return false;
  }
  pc.screen().clear();
  pc.screen().setMode(pc::video::graphics640);
  clearSwitchRegistry(s);
  drawTrack(s, pc);
  loadCars(s, pc);
  writeRouteLabel(s, pc);
  return true;
}

void runPasses(RunnerState& s, pc::Pc& pc) {
  for (int pass = kPassesPerTick; pass >= 1; --pass) {
    CarRef lead = kLeadCar[1];
    for (int train = 1; train <= kTrains && lead != 0; ++train) {
      CarEntry& car = s.cars[lead];
      // Refilled in the last pass, so the moves of one refill fall in that
      // pass and the first passes of the next tick.
      if (pass == 1) car.movesLeft = car.speed;
      // A train never placed stands still; stepTrain itself keeps still a
      // train any of whose cars heads for no end of the route.
      if (car.x != 0) stepTrain(s, pc, lead);
      lead = car.nextTrain;
    }
  }
}

void animate(RunnerState& s, pc::Pc& pc) {
  // The handler is changed only while ticks are held off, so no tick ever
  // reaches a half-changed handler.
  s.tickFlag = 0;
  pc.holdTicks();
  pc.hookTick(&onTick, &s);
  pc.allowTicks();
  s.phase = Phase::running;

  for (;;) {
    pc.waitForFlag(s.tickFlag);
    // At most one key a tick; further keys wait in the keyboard buffer.
    if (pc.keyWaiting()) {
      const pc::Key key = pc.waitKey();
      if (key.ch == pc::ascii::esc) break;
      handleKey(s, pc, key.ch, key.scan);
      s.tickFlag = 0;
    }
    runPasses(s, pc);
    s.tickFlag = 0;
  }

  pc.screen().setMode(pc::video::colourText80);
  pc.holdTicks();
  pc.hookTick(nullptr, nullptr);
  pc.allowTicks();
}

void startRunner(RunnerState& s) {
  initCarLinks(s);
  s.routeFile = -1;
  s.routeName.drive = 0;
  std::memset(s.routeName.name, ' ', sizeof s.routeName.name);
  const traxel::ExtensionField extension = traxel::routeExtensionField();
  std::memcpy(s.routeName.extension, extension.text, sizeof s.routeName.extension);
}

bool showRoute(RunnerState& s, pc::Pc& pc, std::string_view name) {
  s = RunnerState{};
  startRunner(s);
  nameRoute(s, name);
  return loadRoute(s, pc);
}

void runRunner(RunnerState& s, pc::Pc& pc) {
  startRunner(s);
  paintMenu(pc);
  for (;;) {
    // Keys that mean nothing here are ignored without a sound.
    s.phase = Phase::menu;
    const pc::Key key = pc.waitKey();
    switch (key.ch) {
      case 'Q':
      case 'q':
        // The video mode and the cursor stay as they are.
        pc.screen().clear();
        pc.exit(pc::kExitNormal);
      case 'L':
      case 'l':
        showCatalogue(s, pc);
        [[fallthrough]];
      case 'R':
      case 'r':
        enterRouteName(s, pc);
        if (loadRoute(s, pc)) {
          animate(s, pc);
          paintMenu(pc);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace runner
