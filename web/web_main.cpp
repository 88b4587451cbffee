// The page's main: the builder and the runner on the web host. traxel_run
// starts one of them on a fresh PC and returns, through the page's promise,
// when the program has ended. The page's side of every call below is the object
// Module.traxelPage in traxel.js.
#include <emscripten.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "builder/program.h"
#include "platform/hosts/web/web_host.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "runner/program.h"

// clang-format off
EM_JS(double, traxel_page_now, (), {
  return performance.now();
});
// Copies at most capacity items, three words each: kind (0 key, 1 ticks,
// 2 snap), code (character code + 256 x scan code), ticks.
EM_JS(int, traxel_page_take_input, (int32_t* items, int capacity), {
  return Module.traxelPage.takeInput(HEAP32, items >> 2, capacity);
});
EM_JS(int, traxel_page_leave_requested, (), {
  return Module.traxelPage.leaveRequested() ? 1 : 0;
});
EM_ASYNC_JS(void, traxel_page_sleep, (double deadlineMs), {
  await Module.traxelPage.sleep(deadlineMs);
});
EM_JS(void, traxel_page_show, (const uint8_t* bytes, int size), {
  Module.traxelPage.show(HEAPU8.subarray(bytes, bytes + size));
});
EM_JS(void, traxel_page_snapshot, (), {
  Module.traxelPage.snapshot();
});
EM_JS(void, traxel_page_beep, (int frequencyHz, double lengthMs), {
  Module.traxelPage.beep(frequencyHz, lengthMs);
});
EM_JS(void, traxel_page_files_closed, (), {
  Module.traxelPage.filesClosed();
});
EM_JS(void, traxel_page_log, (const char* text, int length), {
  Module.traxelPage.logEvent(UTF8ToString(text, length));
});
EM_JS(void, traxel_page_ended, (int status, const char* message), {
  Module.traxelPage.ended(status, UTF8ToString(message));
});
// clang-format on

namespace {

class BrowserPage : public host::web::Page {
 public:
  double nowMs() override { return traxel_page_now(); }

  void takeInput(std::deque<host::web::PageInput>& into) override {
    constexpr int kBatch = 32;
    int32_t words[kBatch * 3];
    for (;;) {
      const int count = traxel_page_take_input(words, kBatch);
      for (int i = 0; i < count; ++i) {
        host::web::PageInput item;
        const int32_t code = words[3 * i + 1];
        switch (words[3 * i]) {
          case 0: item.kind = host::web::PageInput::Kind::key; break;
          case 1: item.kind = host::web::PageInput::Kind::ticks; break;
          default: item.kind = host::web::PageInput::Kind::snap; break;
        }
        item.key = {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>((code >> 8) & 0xFF)};
        item.ticks = static_cast<uint32_t>(words[3 * i + 2]);
        into.push_back(item);
      }
      if (count < kBatch) return;
    }
  }

  bool leaveRequested() override { return traxel_page_leave_requested() != 0; }
  void sleep(double deadlineMs) override { traxel_page_sleep(deadlineMs); }
  void show(const pc::Screen& screen) override { traxel_page_show(screen.bytes(), pc::kScreenBytes); }
  void snapshot() override { traxel_page_snapshot(); }
  void beep(int frequencyHz, double lengthMs) override { traxel_page_beep(frequencyHz, lengthMs); }
  void filesClosed() override { traxel_page_files_closed(); }
  void logEvent(std::string_view line) override {
    traxel_page_log(line.data(), static_cast<int>(line.size()));
  }
};

// The programs the page offers, by the number the page gives.
const pc::Program* const kPrograms[] = {&builder::kProgram, &runner::kProgram};

}  // namespace

// The keyboard as the page needs it, from the one table the programs and the
// other hosts use: a line "name ch scan" for every named key (the key
// scripts' names: Esc, Home, KP5, F1, S-F1, ...), then a line "chars"
// followed by the scan code of each character from 32 to 126.
extern "C" EMSCRIPTEN_KEEPALIVE const char* traxel_key_table() {
  static const std::string table = [] {
    std::string text;
    for (const pc::NamedKey& k : pc::namedKeys()) {
      text += std::string(k.name) + " " + std::to_string(k.key.ch) + " " + std::to_string(k.key.scan) + "\n";
    }
    text += "chars";
    for (int ch = 32; ch < 127; ++ch) text += " " + std::to_string(pc::keyForCharacter(static_cast<uint8_t>(ch)).scan);
    return text + "\n";
  }();
  return table.c_str();
}

// program: 0 the builder, 1 the runner. virtualClock: 0 real time, 1
// virtual time. Drives map to the page's current directory.
extern "C" EMSCRIPTEN_KEEPALIVE int traxel_run(int program, int virtualClock) {
  BrowserPage page;
  host::web::WebHost host(page, virtualClock != 0 ? host::web::Clock::virtualTime
                                                  : host::web::Clock::real);
  auto machine = std::make_unique<pc::Pc>(host);
  const int status = pc::runProgram(*machine, *kPrograms[program == 0 ? 0 : 1]);
  traxel_page_show(machine->screen().bytes(), pc::kScreenBytes);
  traxel_page_ended(status, machine->exitMessage().c_str());
  return status;
}
