// Any key sequence from the title screen on: the builder runs it on a
// headless PC, followed by Enter, Enter, ":" and ":" so that it always ends
// (the title or the name entry is finished, then the sketch and the
// placement). The run must end as the builder ends, and leave either a
// whole route file that keeps every rule of the format (the tests' support,
// tests/support/route_file_rules.h), or no file or an empty new one when it
// stopped before writing, and never a second file beside it.
//
// Every input byte is one key: below 80h the character key of that code,
// from 80h on a key without a character whose scan code is the byte's low
// seven bits (so 80h + 77 is the keypad's Right).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "fuzz/fuzz_files.h"
#include "hosts/core/key_script.h"
#include "hosts/headless/headless.h"
#include "tests/support/route_file_rules.h"
#include "platform/program.h"

namespace {

namespace fs = std::filesystem;

builder::BuilderState state;

void check(bool holds) {
  if (!holds) std::abort();
}

host::KeyScript scriptOf(const uint8_t* data, size_t size) {
  host::KeyScript script;
  script.reserve(size + 4);
  auto press = [&script](pc::Key key) {
    host::ScriptItem item;
    item.key = key;
    script.push_back(item);
  };
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    press(byte < 0x80 ? pc::keyForCharacter(byte) : pc::Key{0, static_cast<uint8_t>(byte & 0x7F)});
  }
  for (const char ch : {'\r', '\r', ':', ':'}) press(pc::keyForCharacter(static_cast<uint8_t>(ch)));
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = fuzz_support::fuzzDirectory();
  fuzz_support::emptyDirectory(dir);
  pc::DriveMap drives;
  drives.directory.fill(dir.string());

  host::HeadlessHost headless(scriptOf(data, size), nullptr);
  pc::Pc pc(headless, drives);
  const int status = pc::runOnPc(pc, [](pc::Pc& p) {
    state = builder::BuilderState{};  // every table and count starts at zero
    builder::runBuilder(state, p);
  });
  check(pc.files().openCount() == 0);

  // At most the one route file, never a stray one beside it.
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path());
  check(entries.size() <= 1);
  std::string file;
  if (!entries.empty()) {
    check(fs::is_regular_file(entries[0]));
    const std::string name = entries[0].filename().string();
    check(name.size() >= 4 && name[0] != '.' && name.substr(name.size() - 3) == ".RR");
    std::ifstream in(entries[0], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  if (status == 0 && pc.screen().mode() != 6) {
    // The builder ran to its end: the route file is whole.
    check(entries.size() == 1);
    const std::string fault = route_rules::routeFileFault(file);
    if (!fault.empty()) {
      std::fprintf(stderr, "route file: %s\n", fault.c_str());
      std::abort();
    }
  } else if (status == 0) {
    // Esc in the sketch: the new file stays empty and the screen shows why.
    check(entries.size() == 1 && file.empty());
  } else {
    // A refused name or a failure of the file services, with its message.
    check(status == 1 && !pc.exitMessage().empty() && file.empty());
  }
  return 0;
}
