// The builder's view in the words a person who does not see the screen is
// told (hosts/core/announcer.h): which phase it is in, where the cursor is
// and what the pen does, what a train key did and why it placed no train.
// A composition root binds it to a host; the builder never reads it.
#pragma once

#include <string>

#include "builder/view.h"
#include "hosts/core/announcer.h"

namespace builder {

inline std::string cellWords(int column, int row) {
  return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

inline void factsOfView(const View& v, host::Facts& facts) {
  if (v.phase == Phase::sketch) {
    facts.add("phase", std::string("Sketch of ") + v.layoutName);
    facts.add("cursor", "At " + cellWords(v.cursorColumn, v.cursorRow) + (v.penDown ? ", pen down" : ", pen up"));
    facts.add("full", v.moves >= kMoveCapacity ? "The sketch holds no more moves" : "");
    return;
  }
  if (v.phase == Phase::busy) facts.add("phase", std::string("Laying track for ") + v.layoutName);
  if (v.phase != Phase::placing) return;
  if (v.cursorColumn == 0) return;
  const bool track = (v.trackRows[v.cursorRow] >> (v.cursorColumn - 1) & 1) != 0;
  facts.add("cursor", "At " + cellWords(v.cursorColumn, v.cursorRow) + (track ? ", track" : ", no track"));
  const int t = v.selectedTrain;
  if (t >= 1 && t <= kTrains) {
    const TrainPlace& place = v.trains[t];
    const std::string train = "Train " + std::to_string(t);
    std::string said;
    if (place.placed && place.column == v.cursorColumn && place.row == v.cursorRow) {
      said = train + " placed at " + cellWords(place.column, place.row);
    } else if (v.selectedPlacement == Placement::noTrack) {
      said = train + " not placed: no track here";
    } else {
      said = train + " not placed: no room for its cars on straight track from here";
    }
    facts.add("train key", said, v.trainKeys);
  }
  for (int train = 1; train <= kTrains; ++train) {
    facts.add("train " + std::to_string(train),
              v.trains[train].placed ? "" : "Train " + std::to_string(train) + " taken off", 0, true);
  }
}

// The builder's facts now: for the hosts' announcements.
inline void liveFacts(host::Facts& facts) { factsOfView(liveView(), facts); }

}  // namespace builder
