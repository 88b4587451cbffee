// The track loader: route file to node table.
#include "runner/shell/shell.h"

namespace runner {

namespace {

// Step of one move toward the point `to` from the point `from`, along one
// axis. The coordinates are compared as unsigned 16-bit numbers.
int16_t stepToward(int16_t from, int16_t to, int16_t size) {
  const auto a = static_cast<uint16_t>(from);
  const auto b = static_cast<uint16_t>(to);
  if (a < b) return size;
  if (a > b) return static_cast<int16_t>(-size);
  return 0;
}

// The end of node `number` named by a record word, or null. A number the
// table cannot hold (negative ones read as large unsigned values) is no link.
EndRef endOfNode(int16_t number, bool atEndA) {
  const auto node = static_cast<uint16_t>(number);
  if (node == 0 || node > kNodeCapacity) return kNoEnd;
  return atEndA ? endARef(node) : endBRef(node);
}

// The first of two record words that is not 0 names the end; null when both are 0.
EndRef firstEnd(int16_t first, bool firstAtEndA, int16_t second, bool secondAtEndA) {
  if (first != 0) return endOfNode(first, firstAtEndA);
  return endOfNode(second, secondAtEndA);
}

// A reference that points past the last node of this route would lead into
// what an earlier load left in the table: it is no link.
void dropReferenceBeyond(EndRef& end, int nodeCount) {
  if (nodeOf(end) > nodeCount) end = kNoEnd;
}

bool readRecord(pc::Pc& pc, int handle, traxel::RecordBytes& record) {
  return pc.files().readSequential(handle, record) == pc::kReadOk;
}

}  // namespace

void buildNode(RunnerState& s, int n, const traxel::TrackRecord& r) {
  TrackNode& node = s.nodes[n];
  node.next = 0;
  node.occupant = 0;

  // endA stands at the segment's end point, endB at its start point.
  node.endA.x = r.endX;
  node.endA.y = r.endY;
  node.endB.x = r.startX;
  node.endB.y = r.startY;
  node.endA.dx = stepToward(r.startX, r.endX, 2);
  node.endA.dy = stepToward(r.startY, r.endY, 1);
  node.endB.dx = static_cast<int16_t>(-node.endA.dx);
  node.endB.dy = static_cast<int16_t>(-node.endA.dy);

  // A segment that starts at a point is entered at its start, so a car then
  // heads for its endA; one that ends there is entered at its end (endB).
  node.endA.link = firstEnd(r.endToStart, true, r.endToEnd, false);
  node.endB.link = firstEnd(r.startToEnd, false, r.startToStart, true);
  node.endA.branch = firstEnd(r.endBranchToStart, true, r.endBranchToEnd, false);
  node.endB.branch = firstEnd(r.startBranchToStart, true, r.startBranchToEnd, false);

  // A label word holds the label in its low byte and the thrown flag in its high byte.
  const auto endLabel = static_cast<uint16_t>(r.endSwitchLabel);
  const auto startLabel = static_cast<uint16_t>(r.startSwitchLabel);
  node.endA.label = static_cast<uint8_t>(endLabel & 0xFF);
  node.endA.thrown = static_cast<uint8_t>(endLabel >> 8);
  node.endB.label = static_cast<uint8_t>(startLabel & 0xFF);
  node.endB.thrown = static_cast<uint8_t>(startLabel >> 8);
}

int loadTrack(RunnerState& s, pc::Pc& pc) {
  if (s.routeFile >= 0) pc.files().close(s.routeFile);
  s.routeFile = -1;

  int handle = -1;
  const RouteName& route = s.routeName;
  if (pc.files().openSequential(route.drive, route.name, route.extension, handle) != pc::FileError::none) {
    return kRouteNotOpened;
  }

  traxel::RecordBytes record{};
  if (!readRecord(pc, handle, record)) {
    pc.files().close(handle);
    return kFirstRecordUnread;
  }
  s.routeFile = handle;

  // The first record is always taken as track, even when it is the
  // terminator: a layout without track still has node 1, at (0, 0).
  buildNode(s, 1, traxel::decodeTrackRecord(record));
  int count = 1;

  // A read failure ends the track as the terminator does. Track records the
  // table has no room for are read past, so the cars are still found after
  // the terminator.
  while (readRecord(pc, handle, record) && !traxel::isTerminator(record)) {
    if (count == kNodeCapacity) continue;
    s.nodes[count].next = static_cast<uint16_t>(count + 1);
    ++count;
    buildNode(s, count, traxel::decodeTrackRecord(record));
  }
  s.nodeCount = count;

  for (int n = 1; n <= count; ++n) {
    TrackNode& node = s.nodes[n];
    for (TrackEnd* end : {&node.endA, &node.endB}) {
      dropReferenceBeyond(end->link, count);
      dropReferenceBeyond(end->branch, count);
    }
  }
  return kTrackLoaded;
}

}  // namespace runner
