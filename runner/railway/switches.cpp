// Switches: drawn and registered while the track is drawn, thrown by their
// label keys while trains run.
#include <initializer_list>

#include "runner/railway/railway.h"

namespace runner {

namespace {

constexpr int kLastLabel = kFirstLabel + kSwitchSlots - 1;  // 65h

// The label glyphs, codes 41h..65h: five rows of five pixels, bit 4 the
// leftmost pixel.
constexpr uint8_t kGlyphs[kSwitchSlots][5] = {
    {0x04, 0x11, 0x15, 0x11, 0x11},  // A
    {0x14, 0x11, 0x14, 0x11, 0x14},  // B
    {0x0A, 0x10, 0x10, 0x10, 0x0A},  // C
    {0x14, 0x11, 0x11, 0x11, 0x14},  // D
    {0x15, 0x10, 0x14, 0x10, 0x15},  // E
    {0x15, 0x10, 0x14, 0x10, 0x10},  // F
    {0x0A, 0x10, 0x15, 0x11, 0x0A},  // G
    {0x11, 0x11, 0x15, 0x11, 0x11},  // H
    {0x0A, 0x04, 0x04, 0x04, 0x0A},  // I
    {0x01, 0x01, 0x01, 0x11, 0x15},  // J
    {0x11, 0x12, 0x10, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x15},  // L
    {0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x19, 0x15, 0x13, 0x11},  // N
    {0x0A, 0x11, 0x11, 0x11, 0x0A},  // O
    {0x14, 0x11, 0x14, 0x10, 0x10},  // P
    {0x0A, 0x11, 0x11, 0x15, 0x09},  // Q
    {0x14, 0x11, 0x14, 0x12, 0x11},  // R
    {0x15, 0x10, 0x15, 0x01, 0x15},  // S
    {0x15, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x15},  // U
    {0x11, 0x11, 0x0A, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15},  // W
    {0x11, 0x0A, 0x04, 0x0A, 0x11},  // X
    {0x11, 0x0A, 0x04, 0x04, 0x04},  // Y
    {0x15, 0x02, 0x04, 0x08, 0x15},  // Z
    {0x14, 0x10, 0x10, 0x10, 0x14},  // [
    {0x10, 0x08, 0x04, 0x02, 0x01},  // backslash
    {0x05, 0x01, 0x01, 0x01, 0x05},  // ]
    {0x01, 0x02, 0x04, 0x08, 0x10},  // 5Eh shows /
    {0x15, 0x01, 0x05, 0x01, 0x15},  // 5Fh shows 3
    {0x15, 0x01, 0x01, 0x01, 0x01},  // 60h shows 7
    {0x00, 0x04, 0x00, 0x04, 0x08},  // 61h shows ;
    {0x11, 0x11, 0x15, 0x01, 0x01},  // 62h shows 4
    {0x01, 0x04, 0x10, 0x04, 0x01},  // 63h shows <
    {0x10, 0x04, 0x01, 0x04, 0x10},  // 64h shows >
    {0x0A, 0x15, 0x0A, 0x15, 0x0A},  // 65h shows #
};

// The switch key table: the label code a character throws, 0 for none.
constexpr uint8_t labelOfKey(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return ch;
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  switch (ch) {
    case '[':
    case '\\':
    case ']':
      return ch;
    case '/':
      return 0x5E;
    case '3':
      return 0x5F;
    case '7':
      return 0x60;
    case ';':
      return 0x61;
    case '4':
      return 0x62;
    case '<':
      return 0x63;
    case '>':
      return 0x64;
    case '#':
      return 0x65;
    default:
      return 0;
  }
}

// The key table read the other way: for each label code, the lowest
// character code that throws it (the upper-case letter for a letter's).
struct KeysOfLabels {
  char key[kSwitchSlots] = {};
};
constexpr KeysOfLabels keysOfLabels() {
  KeysOfLabels keys;
  for (int ch = 255; ch >= 1; --ch) {
    const uint8_t label = labelOfKey(static_cast<uint8_t>(ch));
    if (label >= kFirstLabel && label <= kLastLabel) keys.key[label - kFirstLabel] = static_cast<char>(ch);
  }
  return keys;
}
constexpr KeysOfLabels kKeysOfLabels = keysOfLabels();

struct Offset {
  int8_t x;
  int8_t y;
};

// Indicator pixels by the heading of the switch end: 1 and 2 on the
// left-hand side of a train approaching the switch point, 3 and 4 on its
// right.
constexpr Offset kIndicator[9][4] = {
    {},
    {{-2, -2}, {0, -2}, {-2, 2}, {0, 2}},
    {{0, -2}, {2, -1}, {-4, 0}, {-2, 1}},
    {{4, -1}, {4, 0}, {-4, -1}, {-4, 0}},
    {{4, 0}, {2, 1}, {0, -2}, {-2, -1}},
    {{0, 2}, {2, 2}, {0, -2}, {2, -2}},
    {{-2, 1}, {0, 2}, {2, -1}, {4, 0}},
    {{-4, 0}, {-4, 1}, {4, 0}, {4, 1}},
    {{-4, 0}, {-2, -1}, {0, 2}, {2, 1}},
};

// Where the label glyph's top-left pixel goes, by main heading and the
// branch heading one or two steps either side of it.
struct GlyphPlace {
  uint8_t branch;
  Offset at;
};
constexpr GlyphPlace kGlyphPlace[9][4] = {
    {},
    {{2, {12, 1}}, {8, {12, -5}}, {3, {2, 1}}, {7, {2, -5}}},
    {{3, {2, 4}}, {1, {12, 1}}, {4, {-2, 3}}, {8, {8, -2}}},
    {{2, {2, 4}}, {4, {-6, 4}}, {1, {2, 1}}, {5, {-6, 2}}},
    {{3, {-6, 4}}, {5, {-16, 1}}, {2, {-2, 3}}, {6, {-12, -2}}},
    {{4, {-16, 1}}, {6, {-16, -5}}, {3, {-6, 2}}, {7, {-6, -5}}},
    {{5, {-16, -5}}, {7, {-6, -8}}, {4, {-12, -2}}, {8, {-2, -7}}},
    {{6, {-6, -8}}, {8, {2, -8}}, {5, {-6, -5}}, {1, {1, -5}}},
    {{1, {12, -5}}, {6, {-2, -7}}, {2, {8, -2}}, {7, {2, -8}}},
};

// The starting route: bit b set in row m when a branch of heading b puts
// the switch on its branch, the route that turns anticlockwise of the main
// one (the left-hand route for a train approaching the switch point).
constexpr uint16_t bits(std::initializer_list<int> headings) {
  uint16_t set = 0;
  for (int h : headings) set = static_cast<uint16_t>(set | (1u << h));
  return set;
}
constexpr uint16_t kStartsThrown[9] = {
    0,
    bits({1, 7, 8}),
    bits({1, 2, 7, 8}),
    bits({1, 2, 3}),
    bits({1, 2, 3, 4}),
    bits({1, 2, 3, 4, 5}),
    bits({1, 2, 3, 4, 5, 6}),
    bits({5, 6}),
    bits({6, 7, 8}),
};

bool hasSlot(uint8_t label) { return label >= kFirstLabel && label <= kLastLabel; }

void toggleIndicator(pc::Screen& screen, const TrackEnd& end, int heading, int first, int count) {
  for (int k = first; k < first + count; ++k) {
    const Offset o = kIndicator[heading][k];
    screen.togglePixel(end.x + o.x, end.y + o.y);
  }
}

// ORs the label's glyph into the screen, top-left pixel at (x, y).
void drawGlyph(pc::Screen& screen, uint8_t label, int x, int y) {
  const uint8_t* glyph = kGlyphs[label - kFirstLabel];
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      if (glyph[row] & (0x10 >> column)) screen.setPixel(x + column, y + row);
    }
  }
}

}  // namespace

void clearSwitchRegistry(RunnerState& s) {
  for (SwitchSlot& slot : s.switches) slot = SwitchSlot{};
}

void drawSwitch(RunnerState& s, pc::Pc& pc, EndRef ref) {
  if (!isEndInRoute(s, ref)) return;
  TrackEnd& end = endAt(s, ref);
  // A missing link or branch has heading 0: it starts no route and places
  // no glyph, and is never followed.
  const int main = headingOf(s, end.link);
  const int branch = headingOf(s, end.branch);
  const int heading = headingOf(s, ref);

  // Labels outside the registry's range are drawn but can never be thrown.
  if (hasSlot(end.label)) {
    SwitchSlot& slot = s.switches[end.label - kFirstLabel];
    slot.end = ref;
    slot.indicatorRow = static_cast<uint8_t>(heading);
  }

  if (main != 0 && branch != 0 && (kStartsThrown[main] & (1u << branch))) end.thrown = 1;

  toggleIndicator(pc.screen(), end, heading, 0, 2);

  if (!hasSlot(end.label) || main == 0) return;
  for (const GlyphPlace& place : kGlyphPlace[main]) {
    if (place.branch == branch) {
      drawGlyph(pc.screen(), end.label, end.x + place.at.x, end.y + place.at.y);
      return;
    }
  }
}

uint8_t switchLabelOfKey(uint8_t ch) { return labelOfKey(ch); }

char switchKeyOfLabel(uint8_t label) { return hasSlot(label) ? kKeysOfLabels.key[label - kFirstLabel] : 0; }

EndRef switchOfLabel(const RunnerState& s, uint8_t label) {
  if (!hasSlot(label)) return kNoEnd;
  const SwitchSlot& slot = s.switches[label - kFirstLabel];
  if (!isEndInRoute(s, slot.end)) return kNoEnd;
  if (endAt(s, slot.end).label != label || slot.indicatorRow < 1 || slot.indicatorRow > 8) return kNoEnd;
  return slot.end;
}

void throwSwitch(RunnerState& s, pc::Pc& pc, uint8_t ch) {
  const uint8_t label = labelOfKey(ch);
  const EndRef ref = switchOfLabel(s, label);
  if (ref == kNoEnd) return;
  const SwitchSlot& slot = s.switches[label - kFirstLabel];
  TrackEnd& end = endAt(s, ref);

  // A train standing across the switch point holds the switch's node and a
  // node beyond it with the same mark: the switch stays as it is.
  const uint16_t here = occupantOf(s, ref);
  if (here != 0) {
    if (isEndInRoute(s, end.link) && occupantOf(s, end.link) == here) return;
    if (isEndInRoute(s, end.branch) && occupantOf(s, end.branch) == here) return;
  }

  end.thrown = end.thrown == 0 ? 1 : 0;
  toggleIndicator(pc.screen(), end, slot.indicatorRow, 0, 4);
}

}  // namespace runner
