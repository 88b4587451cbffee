// Key scripts: every character is one key press, except line breaks (ignored),
// <NAME> tokens for special keys and commands, and <lt> for '<'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace host {

struct ScriptItem {
  enum class Kind { key, tick, snap };
  Kind kind = Kind::key;
  pc::Key key;
  uint32_t ticks = 0;  // tick: N ticks must pass
  std::string name;    // snap: the snapshot's path without extension
};

using KeyScript = std::vector<ScriptItem>;

// Parses a key script. On a fault returns false and sets error to a one-line
// message naming the line and column ("line 3, column 7: unknown token <Foo>").
bool parseKeyScript(std::string_view text, KeyScript& script, std::string& error);

}  // namespace host
