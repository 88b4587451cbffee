// Any bytes as a key script: the parser either refuses them with a message
// naming a line and column, or gives items that hold what the script says.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/hosts/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::KeyScript script;
  std::string error;
  if (!host::parseKeyScript(text, script, error)) {
    if (error.rfind("line ", 0) != 0 || error.find(", column ") == std::string::npos) std::abort();
    return 0;
  }
  if (script.size() > size) std::abort();  // every item comes from at least one byte
  for (const host::ScriptItem& item : script) {
    if (item.kind == host::ScriptItem::Kind::tick && (item.ticks < 1 || item.ticks > 1000000)) std::abort();
    if (item.kind == host::ScriptItem::Kind::snap && item.name.empty()) std::abort();
  }
  return 0;
}
