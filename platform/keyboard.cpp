/*
 * Answers two questions about keys: which scan code belongs to a character, and which key belongs
 * to a script name. Both tables are built at compile time and never change afterwards. The
 * character table is indexed directly, while the names are kept as a list that keyNamed searches
 * and namedKeys hands out whole.
 */
#include "platform/keyboard.h"

#include <array>

namespace pc {

namespace {

// Scan codes of the US keyboard's character keys, by character.
constexpr std::array<uint8_t, 128> makeScanTable() {
  // Entries not set below stay 0, which marks a character that no key types.
  std::array<uint8_t, 128> t{};
  // Each row must keep the order of the scan codes without a gap, since position is added to the
  // row's first code: the comma is at position 8 of the last row, so 2Bh + 8 = 33h.
  const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  const uint8_t firstScan[] = {scan::digit1, scan::q, scan::a, scan::backslash};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i] != '\0'; ++i) {
      t[static_cast<uint8_t>(rows[r][i])] = static_cast<uint8_t>(firstScan[r] + i);
      // The loop ends with the unshifted row, so both rows need the same length and order.
      t[static_cast<uint8_t>(shifted[r][i])] = static_cast<uint8_t>(firstScan[r] + i);
    }
  }
  t[ascii::space] = scan::space;
  t[ascii::tab] = scan::tab;
  t[ascii::esc] = scan::esc;
  t[ascii::enter] = scan::enter;
  t[ascii::backspace] = scan::backspace;
  return t;
}

constexpr std::array<uint8_t, 128> kScanOf = makeScanTable();

struct NamedKeyTable {
  // 19 fixed names and four sets of ten function keys; a new name needs a larger size here, or the
  // compile-time fill runs past the end.
  std::array<NamedKey, 19 + 40> keys{};
};

constexpr NamedKeyTable makeNamedKeys() {
  NamedKeyTable t;
  const NamedKey fixed[] = {
      {"Esc", kEsc},           {"Enter", kEnter},      {"Backspace", kBackspace},
      {"Tab", kTab},           {"Space", kSpace},      {"Home", {0, scan::home}},
      {"Up", {0, scan::up}},   {"PgUp", {0, scan::pgUp}}, {"KP-", {0, scan::kpMinus}},
      {"Left", {0, scan::left}}, {"KP5", {0, scan::kp5}}, {"Right", {0, scan::right}},
      {"KP+", {0, scan::kpPlus}}, {"End", {0, scan::end}}, {"Down", {0, scan::down}},
      {"PgDn", {0, scan::pgDn}}, {"Ins", {0, scan::ins}}, {"Del", {0, scan::del}},
      {"lt", {'<', scan::comma}},
  };
  size_t n = 0;
  for (const NamedKey& k : fixed) t.keys[n++] = k;
  constexpr std::string_view plain[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
  constexpr std::string_view shifted[] = {"S-F1", "S-F2", "S-F3", "S-F4", "S-F5",
                                          "S-F6", "S-F7", "S-F8", "S-F9", "S-F10"};
  constexpr std::string_view ctrl[] = {"C-F1", "C-F2", "C-F3", "C-F4", "C-F5",
                                       "C-F6", "C-F7", "C-F8", "C-F9", "C-F10"};
  constexpr std::string_view alt[] = {"A-F1", "A-F2", "A-F3", "A-F4", "A-F5",
                                      "A-F6", "A-F7", "A-F8", "A-F9", "A-F10"};
  for (int i = 0; i < 10; ++i) t.keys[n++] = {plain[i], functionKey(i + 1)};
  // S-F10 becomes 54h + 10 - 1 = 5Dh.
  for (int i = 0; i < 10; ++i) t.keys[n++] = {shifted[i], functionKey(i + 1, Shift::shift)};
  for (int i = 0; i < 10; ++i) t.keys[n++] = {ctrl[i], functionKey(i + 1, Shift::ctrl)};
  for (int i = 0; i < 10; ++i) t.keys[n++] = {alt[i], functionKey(i + 1, Shift::alt)};
  return t;
}

constexpr NamedKeyTable kNamedKeys = makeNamedKeys();

static_assert(kScanOf['<'] == scan::comma, "<lt> is the key that types '<'");

}  // namespace

// Codes from 128 up lie outside the table and keep their character with scan code 0.
Key keyForCharacter(uint8_t ch) { return {ch, ch < 128 ? kScanOf[ch] : uint8_t{0}}; }

std::span<const NamedKey> namedKeys() { return kNamedKeys.keys; }

// The match is exact, case included, and key is left untouched when the name is not found.
bool keyNamed(std::string_view name, Key& key) {
  for (const NamedKey& k : kNamedKeys.keys) {
    if (k.name == name) {
      key = k.key;
      return true;
    }
  }
  return false;
}

}  // namespace pc
