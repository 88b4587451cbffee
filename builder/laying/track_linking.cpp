// Track drawing, segment linking and switch labels. Two segments join at a
// common point where a train passes from one to the other turning by no more
// than 45 degrees (turnClass); a right angle or a sharper turn is no join.
// Every search goes through the segments in increasing number and takes the
// first that qualifies.
#include "builder/laying/laying.h"

namespace builder {

namespace {

bool startIsEnd(const Segment& j, const Segment& i) {  // J's start point is I's end point
  return j.startX == i.endX && j.startY == i.endY;
}
bool endIsStart(const Segment& j, const Segment& i) {  // J's end point is I's start point
  return j.endX == i.startX && j.endY == i.startY;
}
bool sameEnd(const Segment& j, const Segment& i) { return j.endX == i.endX && j.endY == i.endY; }
bool sameStart(const Segment& j, const Segment& i) {
  return j.startX == i.startX && j.startY == i.startY;
}

int turn(const Segment& i, const Segment& j) {
  if (i.direction < 1 || i.direction > 8 || j.direction < 1 || j.direction > 8) return 0;
  return turnClass[i.direction][j.direction];
}

// The first segment J that meets I as `meets` says, with the given turn
// class, other than `except`; 0 if none. No segment qualifies as its own
// partner: its two points differ, and its turn class with itself is 1.
template <typename Meets>
int16_t firstPartner(const BuilderState& s, const Segment& i, Meets meets, int wantedClass,
                     int except) {
  for (int j = 1; j <= s.segmentCount; ++j) {
    if (j == except) continue;
    const Segment& other = s.segments[j];
    if (meets(other, i) && turn(i, other) == wantedClass) return static_cast<int16_t>(j);
  }
  return 0;
}

// Records a branch at one point of a segment: the point takes the next label.
void labelPoint(BuilderState& s, int16_t& branch, int16_t& label, int16_t partner) {
  if (partner == 0) return;
  branch = partner;
  label = s.nextLabel;
  s.nextLabel = static_cast<int16_t>(s.nextLabel + 1);
}

}  // namespace

// The laid track on a clean graphics screen; crossings and switches get no
// drawing of their own.
void drawingStep(BuilderState& s, pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  screen.clear();
  screen.setMode(pc::video::graphics640);
  for (int r = 1; r <= s.segmentCount; ++r) {
    const Segment& seg = s.segments[r];
    screen.drawLine(seg.startX, seg.startY, seg.endX, seg.endY, 1);
  }
}

// For both points of every segment, the segment a train continues on. A
// turning-back join (end to end, start to start) is looked for only where no
// segment continues the same sense.
void linkingPass(BuilderState& s) {
  const int n = s.segmentCount;
  for (int i = 1; i <= n; ++i) {
    Segment& seg = s.segments[i];
    if (seg.endToStart == 0) seg.endToStart = firstPartner(s, seg, startIsEnd, 1, 0);
  }
  for (int i = 1; i <= n; ++i) {
    Segment& seg = s.segments[i];
    if (seg.startToEnd == 0) seg.startToEnd = firstPartner(s, seg, endIsStart, 1, 0);
  }
  for (int i = 1; i <= n; ++i) {
    Segment& seg = s.segments[i];
    if (seg.endToStart == 0 && seg.endToEnd == 0) {
      seg.endToEnd = firstPartner(s, seg, sameEnd, 2, 0);
    }
  }
  for (int i = 1; i <= n; ++i) {
    Segment& seg = s.segments[i];
    if (seg.startToEnd == 0 && seg.startToStart == 0) {
      seg.startToStart = firstPartner(s, seg, sameStart, 2, 0);
    }
  }
}

// Every point where a train arriving on a segment has a second way on gets
// that segment as its branch and a switch label, "A" upward with no upper
// limit. A point labelled by an earlier sub-pass gets no second label.
void switchPass(BuilderState& s) {
  const int n = s.segmentCount;
  for (int i = 1; i <= n; ++i) {
    Segment& seg = s.segments[i];
    if (seg.endSwitchLabel != 0) continue;
    labelPoint(s, seg.endBranchToStart, seg.endSwitchLabel,
               firstPartner(s, seg, startIsEnd, 1, seg.endToStart));
  }
  for (int i = 1; i <= n; ++i) {
    Segment& seg = s.segments[i];
    if (seg.endSwitchLabel != 0) continue;
    labelPoint(s, seg.endBranchToEnd, seg.endSwitchLabel,
               firstPartner(s, seg, sameEnd, 2, seg.endToEnd));
  }
  for (int i = 1; i <= n; ++i) {
    Segment& seg = s.segments[i];
    if (seg.startSwitchLabel != 0) continue;
    labelPoint(s, seg.startBranchToStart, seg.startSwitchLabel,
               firstPartner(s, seg, sameStart, 2, seg.startToStart));
  }
  for (int i = 1; i <= n; ++i) {
    Segment& seg = s.segments[i];
    if (seg.startSwitchLabel != 0) continue;
    labelPoint(s, seg.startBranchToEnd, seg.startSwitchLabel,
               firstPartner(s, seg, endIsStart, 1, seg.startToEnd));
  }
}

}  // namespace builder
