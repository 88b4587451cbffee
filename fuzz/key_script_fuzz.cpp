// Any bytes as a key script: the parser either refuses them with a message
// naming a line and column, or gives items that hold what the script says,
// in no more bytes than the text. Parsed as it is read, in pieces split
// anywhere (inside a token too), it gives the very same result.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/core/key_script.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

bool sameItems(const host::KeyScript& a, const host::KeyScript& b) {
  if (a.size() != b.size() || a.heldBytes() != b.heldBytes()) return false;
  auto i = a.begin();
  auto j = b.begin();
  for (; i != a.end() && j != b.end(); ++i, ++j) {
    if (i->kind != j->kind || i->key != j->key || i->ticks != j->ticks || i->name != j->name) return false;
  }
  return i == a.end() && j == b.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::KeyScript script;
  std::string error;
  const bool parsed = host::parseKeyScript(text, script, error);

  // The same text fed in three pieces, cut where its first bytes say.
  host::KeyScript pieces;
  host::KeyScriptParser parser(pieces);
  const size_t cut1 = size == 0 ? 0 : data[0] % (size + 1);
  const size_t cut2 = size < 2 ? cut1 : cut1 + data[1] % (size - cut1 + 1);
  const bool fed = parser.feed(text.substr(0, cut1)) && parser.feed(text.substr(cut1, cut2 - cut1)) &&
                   parser.feed(text.substr(cut2)) && parser.finish();
  check(fed == parsed);

  if (!parsed) {
    if (error.rfind("line ", 0) != 0 || error.find(", column ") == std::string::npos) std::abort();
    check(parser.error() == error);
    return 0;
  }
  check(sameItems(script, pieces));
  check(script.size() <= size);        // every item comes from at least one byte
  check(script.heldBytes() <= size);   // and is held in no more bytes than it took
  size_t count = 0;
  for (const host::ScriptItem& item : script) {
    ++count;
    if (item.kind == host::ScriptItem::Kind::tick && (item.ticks < 1 || item.ticks > 1000000)) std::abort();
    if (item.kind == host::ScriptItem::Kind::snap) check(host::snapshotNameStaysInside(item.name));
  }
  check(count == script.size());
  return 0;
}
