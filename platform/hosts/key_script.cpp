#include "platform/hosts/key_script.h"

#include <array>
#include <charconv>
#include <cstring>

namespace host {

namespace {

struct NamedKey {
  const char* name;
  uint8_t ch;
  uint8_t scan;
};

constexpr NamedKey kNamedKeys[] = {
    {"Esc", 27, 1},    {"Enter", 13, 28}, {"Backspace", 8, 14}, {"Tab", 9, 15},
    {"Space", 32, 57}, {"Home", 0, 71},   {"Up", 0, 72},        {"PgUp", 0, 73},
    {"KP-", 0, 74},    {"Left", 0, 75},   {"KP5", 0, 76},       {"Right", 0, 77},
    {"KP+", 0, 78},    {"End", 0, 79},    {"Down", 0, 80},      {"PgDn", 0, 81},
    {"Ins", 0, 82},    {"Del", 0, 83},    {"lt", '<', 51},
};

// Scan codes of the US keyboard's character keys, by character.
constexpr std::array<uint8_t, 128> makeScanTable() {
  std::array<uint8_t, 128> t{};
  const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  const uint8_t firstScan[] = {2, 16, 30, 43};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; rows[r][i] != '\0'; ++i) {
      t[static_cast<uint8_t>(rows[r][i])] = static_cast<uint8_t>(firstScan[r] + i);
      t[static_cast<uint8_t>(shifted[r][i])] = static_cast<uint8_t>(firstScan[r] + i);
    }
  }
  t[' '] = 57;
  t['\t'] = 15;
  t[27] = 1;
  t['\r'] = 28;
  t['\b'] = 14;
  return t;
}

constexpr std::array<uint8_t, 128> kScanOf = makeScanTable();

bool functionKey(std::string_view name, pc::Key& key) {
  uint8_t base = 59;
  if (name.size() > 2 && name[1] == '-') {
    switch (name[0]) {
      case 'S': base = 84; break;
      case 'C': base = 94; break;
      case 'A': base = 104; break;
      default: return false;
    }
    name.remove_prefix(2);
  }
  if (name.size() < 2 || name[0] != 'F') return false;
  int n = 0;
  const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
  if (ec != std::errc() || end != name.data() + name.size() || n < 1 || n > 10) return false;
  if (name[1] == '0') return false;
  key = {0, static_cast<uint8_t>(base + n - 1)};
  return true;
}

bool wholeNumber(std::string_view text, uint32_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

pc::Key keyForCharacter(uint8_t ch) { return {ch, ch < 128 ? kScanOf[ch] : uint8_t{0}}; }

bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error) {
  script.clear();
  int line = 1;
  int column = 1;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      column = 1;
      ++i;
      continue;
    }
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c != '<') {
      script.push_back({ScriptItem::Kind::key, keyForCharacter(static_cast<uint8_t>(c)), 0, {}});
      ++i;
      ++column;
      continue;
    }
    const size_t close = text.find('>', i + 1);
    const size_t lineEnd = text.find_first_of("\r\n", i + 1);
    const std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (close == std::string_view::npos || (lineEnd != std::string_view::npos && lineEnd < close)) {
      error = where + ": '<' without its '>'";
      return false;
    }
    const std::string_view token = text.substr(i + 1, close - i - 1);
    ScriptItem item;
    bool known = false;
    for (const NamedKey& k : kNamedKeys) {
      if (token == k.name) {
        item.key = {k.ch, k.scan};
        known = true;
      }
    }
    if (!known && functionKey(token, item.key)) known = true;
    if (!known && token.substr(0, 5) == "tick ") {
      uint32_t n = 0;
      if (!wholeNumber(token.substr(5), n) || n < 1 || n > 1000000) {
        error = where + ": <tick N> needs N from 1 to 1000000 in <" + std::string(token) + ">";
        return false;
      }
      item.kind = ScriptItem::Kind::tick;
      item.ticks = n;
      known = true;
    }
    if (!known && token.substr(0, 5) == "snap ") {
      item.kind = ScriptItem::Kind::snap;
      item.name = std::string(token.substr(5));
      if (item.name.empty()) {
        error = where + ": <snap NAME> needs a name";
        return false;
      }
      known = true;
    }
    if (!known) {
      error = where + ": unknown token <" + std::string(token) + ">";
      return false;
    }
    script.push_back(item);
    column += static_cast<int>(close - i + 1);
    i = close + 1;
  }
  return true;
}

}  // namespace host
