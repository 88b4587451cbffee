/*
 * Checks, splits, compares and orders DOS names, working only on the strings passed in. A typed
 * name and a directory entry's name are both cut at their first dot and then put through the same
 * part check, so a second dot lands in the extension and is refused there as a forbidden
 * character. Letters are folded by one ASCII-only helper, so no result depends on the locale.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

bool validPart(std::string_view part, size_t maxLength, bool mayBeEmpty) {
  if (part.size() > maxLength || (part.empty() && !mayBeEmpty)) return false;
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return validNameChar(static_cast<uint8_t>(c)); });
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), upper);
  return text;
}

}  // namespace

bool validNameChar(uint8_t ch) {
  if (ch <= 0x20 || ch >= 0x7F) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", ch) == nullptr;
}

bool validBase(std::string_view base) { return validPart(base, 8, false); }
bool validExtension(std::string_view extension) { return validPart(extension, 3, true); }

bool parseDosName(std::string_view text, DosName& out) {
  out = DosName{};
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = upper(text[0]);
    if (letter < 'A' || letter > 'D') return false;
    // "b:trip.rr" gives drive 2, base "trip" and extension "rr", with the case kept.
    out.drive = letter - 'A' + 1;
    text.remove_prefix(2);
  }
  const size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (!validBase(base) || !validExtension(extension)) return false;
  out.base = std::string(base);
  out.extension = std::string(extension);
  return true;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool splitEntryName(const std::string& name, std::string& base, std::string& extension) {
  const size_t dot = name.find('.');
  base = name.substr(0, dot);
  extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // A typed "TRIP." means TRIP, but an entry stored as "TRIP." is refused, or it would split into
  // the same parts as an entry "TRIP".
  if (dot != std::string::npos && extension.empty()) return false;
  return validBase(base) && validExtension(extension);
}

bool fitsPattern(const std::string& field, const char* pattern, int width) {
  for (int i = 0; i < width; ++i) {
    // Past its end the field reads as blanks: "TRIP    " fits "trip" but not "trip1".
    const char have = i < static_cast<int>(field.size()) ? field[static_cast<size_t>(i)] : ' ';
    if (pattern[i] != '?' && upper(pattern[i]) != upper(have)) return false;
  }
  return true;
}

bool catalogueBefore(const std::string& baseA, const std::string& extensionA, const std::string& baseB,
                     const std::string& extensionB) {
  const std::string a = upperCase(baseA);
  const std::string b = upperCase(baseB);
  if (a != b) return a < b;
  // "ABC" comes before "abc", since equal folded names fall back to their stored bytes.
  if (baseA != baseB) return baseA < baseB;
  return extensionA < extensionB;
}

std::string trimBlanks(const char* text, int length) {
  std::string s(text, static_cast<size_t>(length));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace pc
