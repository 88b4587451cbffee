// The runner's view in the words a person who does not see the screen is
// told (hosts/core/announcer.h): the route loaded with its trains and
// switches, a switch thrown and which way it is set, a train's speed, and
// a train that waits for held track or stands at a dead end. A composition
// root binds it to a host; the runner never reads it.
#pragma once

#include <string>

#include "hosts/core/announcer.h"
#include "runner/view.h"

namespace runner {

// The status line (speeds and the route's name) is told by these facts.
inline constexpr int kStatusRow = 24;
// A train that waits again within five seconds of its last wait (it
// follows a slower train) is not told again.
inline constexpr uint32_t kStateHoldTicks = 91;

inline std::string switchWords(const SwitchView& sw) {
  const std::string name = std::string("Switch ") + sw.key;
  switch (sw.side) {
    case SwitchSide::left: return name + " set to the left";
    case SwitchSide::right: return name + " set to the right";
    case SwitchSide::straight: break;
  }
  return name + (sw.thrown ? " set to its branch" : " set to its link");
}

inline std::string speedWords(int speed) {
  return speed > 0 ? "+" + std::to_string(speed) : speed < 0 ? std::to_string(speed) : std::string("0");
}

inline void factsOfView(const View& v, host::Facts& facts) {
  if (v.phase != Phase::running) return;
  facts.quietRows = uint32_t{1} << kStatusRow;
  std::string route = std::string("Route ") + v.routeName + ": ";
  std::string trains;
  for (int train = 1; train <= kTrains; ++train) {
    if (v.trains[train].state == TrainState::absent) continue;
    trains += (trains.empty() ? "" : ", ") + std::to_string(train);
  }
  route += trains.empty() ? "no trains" : (trains.size() == 1 ? "train " : "trains ") + trains;
  std::string switches;
  for (int i = 0; i < v.switchCount; ++i) switches += std::string(i == 0 ? "" : ", ") + v.switches[i].key;
  route += v.switchCount == 0 ? ", no switches" : (v.switchCount == 1 ? "; switch " : "; switches ") + switches;
  facts.add("route", route);
  for (int i = 0; i < v.switchCount; ++i) {
    facts.add(std::string("switch ") + v.switches[i].key, switchWords(v.switches[i]));
  }
  for (int train = 1; train <= kTrains; ++train) {
    const TrainView& t = v.trains[train];
    if (t.state == TrainState::absent) continue;
    const std::string name = "Train " + std::to_string(train);
    facts.add("speed " + std::to_string(train), name + " speed " + speedWords(t.speed), 0, true);
    std::string state;
    switch (t.state) {
      case TrainState::waits: state = name + " waits: the track ahead is held"; break;
      case TrainState::deadEnd: state = name + " stands at a dead end"; break;
      case TrainState::offRoute: state = name + " is off the route: it cannot move"; break;
      default: break;
    }
    facts.add("state " + std::to_string(train), state, 0, false, kStateHoldTicks);
  }
}

// The runner's facts now: for the hosts' announcements.
inline void liveFacts(host::Facts& facts) { factsOfView(liveView(), facts); }

}  // namespace runner
