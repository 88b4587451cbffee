/*
 * Turns a key script's text into a list of items in one pass from left to right. Plain characters
 * become key items, while a <...> token is tried first as a key name, then as a tick or snap
 * command. The first fault ends the parse, leaving the items before it in the script and the
 * position of the '<' in the message.
 */
#include "platform/hosts/key_script.h"

#include <charconv>

namespace host {

namespace {

bool wholeNumber(std::string_view text, uint32_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The end check refuses trailing text: from_chars reads the 12 of "12x" and stops there without
  // an error.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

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
      script.push_back({ScriptItem::Kind::key, pc::keyForCharacter(static_cast<uint8_t>(c)), 0, {}});
      ++i;
      ++column;
      continue;
    }
    const size_t close = text.find('>', i + 1);
    const size_t lineEnd = text.find_first_of("\r\n", i + 1);
    const std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column);
    // A token must close on its own line, so a '>' found beyond a line break does not count.
    if (close == std::string_view::npos || (lineEnd != std::string_view::npos && lineEnd < close)) {
      error = where + ": '<' without its '>'";
      return false;
    }
    const std::string_view token = text.substr(i + 1, close - i - 1);
    ScriptItem item;
    bool known = pc::keyNamed(token, item.key);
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
    // Counts both brackets: <tick 5> at i = 0 has close = 7, so the column moves by 8.
    column += static_cast<int>(close - i + 1);
    i = close + 1;
  }
  return true;
}

}  // namespace host
