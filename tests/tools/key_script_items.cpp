// The items of a key script as the programs' own parser reads it, for the
// page's tests, which type and tap them into the page: one JSON object a
// line, in order.
//   {"key":[ch,scan],"text":"x"}     a key that types the character x
//   {"key":[ch,scan],"name":"Right"} a key of the key table's names
//   {"tick":N}                       N ticks must pass
//   {"snap":"NAME"}                  a snapshot
// A script the programs refuse is refused here with their message (exit 1).
//   key_script_items FILE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "hosts/core/key_script.h"
#include "platform/keyboard.h"

namespace {

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string keyItem(const pc::Key& key) {
  std::string out = "{\"key\":[" + std::to_string(key.ch) + "," + std::to_string(key.scan) + "]";
  if (key.ch >= 0x20 && key.ch < 0x7F && pc::keyForCharacter(key.ch) == key) {
    return out + ",\"text\":" + jsonString(std::string(1, static_cast<char>(key.ch))) + "}";
  }
  for (const pc::NamedKey& named : pc::namedKeys()) {
    if (named.key == key) return out + ",\"name\":" + jsonString(named.name) + "}";
  }
  return out + "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: key_script_items FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  host::KeyScript script;
  std::string error;
  if (!host::parseKeyScript(text.str(), script, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  for (const host::ScriptItem& item : script) {
    switch (item.kind) {
      case host::ScriptItem::Kind::key: std::cout << keyItem(item.key) << "\n"; break;
      case host::ScriptItem::Kind::tick: std::cout << "{\"tick\":" << item.ticks << "}\n"; break;
      case host::ScriptItem::Kind::snap: std::cout << "{\"snap\":" << jsonString(item.name) << "}\n"; break;
    }
  }
  return 0;
}
