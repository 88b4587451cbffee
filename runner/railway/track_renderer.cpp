// The track renderer: one node's straight segment, the marks at its joints,
// and the hand-over to switch drawing at switch ends.
#include "runner/railway/railway.h"

namespace runner {

namespace {

// A route file from the builder keeps every walk on the screen; a damaged
// one may not, so no walk takes more steps than the screen is wide and high.
constexpr int kLongestWalk = pc::kScreenWidth + pc::kScreenHeight;

bool onScreen(int x, int y) { return x >= 0 && x < pc::kScreenWidth && y >= 0 && y < pc::kScreenHeight; }

// The two pixels of a joint mark around (x, y), across the node's axis.
void drawJointMark(pc::Screen& screen, int x, int y, int dx, int dy) {
  if (dy == 0) {  // horizontal, and a node whose two ends coincide
    screen.setPixel(x, y - 1);
    screen.setPixel(x, y + 1);
  } else if (dx == 0) {  // vertical
    screen.setPixel(x - 2, y);
    screen.setPixel(x + 2, y);
  } else if (dx == 2 * dy) {  // south-east or north-west
    screen.setPixel(x + 2, y - 1);
    screen.setPixel(x - 2, y + 1);
  } else {  // north-east or south-west
    screen.setPixel(x + 2, y + 1);
    screen.setPixel(x - 2, y - 1);
  }
}

// The end rule: a switch end draws its switch; a plain end joined to a
// plain end gets the joint mark; a dead end, or a joint whose other side is
// a switch end (which draws the switch in its own turn), gets nothing.
void drawEnd(RunnerState& s, pc::Pc& pc, EndRef ref, const TrackEnd& axis) {
  const TrackEnd& end = endAt(s, ref);
  if (end.label != 0) {
    drawSwitch(s, pc, ref);
    return;
  }
  if (!isEndInRoute(s, end.link)) return;
  if (endAt(s, partnerOf(end.link)).label != 0) return;
  drawJointMark(pc.screen(), end.x, end.y, axis.dx, axis.dy);
}

}  // namespace

int headingOf(const RunnerState& s, EndRef ref) {
  if (!isEndInRoute(s, ref)) return 0;
  const TrackEnd& end = endAt(s, ref);
  if (end.dx == 0) return end.dy == 1 ? 3 : 7;
  if (end.dx == 2) return end.dy == 0 ? 1 : (end.dy < 0 ? 8 : 2);
  return end.dy == 0 ? 5 : (end.dy == 1 ? 4 : 6);
}

void drawTrackNode(RunnerState& s, pc::Pc& pc, int node) {
  if (node < 1 || node > s.nodeCount || node > kNodeCapacity) return;
  const TrackNode& n = s.nodes[node];
  const TrackEnd& a = n.endA;
  pc::Screen& screen = pc.screen();

  // The segment, from endB's point toward endA's, which is left to the
  // node beyond: so every joint pixel is lit by exactly the nodes whose
  // endB lies there.
  int x = n.endB.x;
  int y = n.endB.y;
  for (int steps = 0; steps < kLongestWalk; ++steps) {
    screen.setPixel(x, y);
    x += a.dx;
    y += a.dy;
    if (x == a.x && y == a.y) break;
    if ((a.dx == 0 && a.dy == 0) || !onScreen(x, y)) break;
  }

  drawEnd(s, pc, endARef(node), a);
  drawEnd(s, pc, endBRef(node), a);
}

}  // namespace runner
