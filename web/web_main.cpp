// The page's main: the builder and the runner on the web host. traxel_run
// starts one of them on a fresh PC and returns, through the page's promise,
// when the program has ended. The page's side of every call below is the object
// Module.traxelPage in page.js.
//
// Besides running the programs, the page asks a few questions that no
// native host needs, each answered by the programs' own code: what the
// running program waits for, where its cursor is, the trains' speeds and
// states and the switches of the route loaded (the views the programs
// export, builder/view.h and runner/view.h, sent with every picture as
// JSON), whether a file is a route file as the runner reads it, and the
// picture of a layout, drawn by the runner's showRoute on a PC of its own.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "builder/editing/keypad.h"
#include "apps/builder_facts.h"
#include "builder/program.h"
#include "builder/view.h"
#include "common/directions.h"
#include "common/route_check.h"
#include "common/route_format.h"
#include "common/route_records.h"
#include "hosts/core/look.h"
#include "hosts/web/web_host.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "apps/runner_facts.h"
#include "runner/program.h"
#include "runner/runner.h"
#include "runner/view.h"

// clang-format off
EM_JS(double, traxel_page_now, (), {
  return Module.traxelPage.now();
});
// Copies at most capacity items, three words each: kind (0 key, 1 ticks,
// 2 snap, 3 read the screen's words again, 4 the screen's rows as text,
// 5 time: code the value, ticks the TimeCommand), code (character code +
// 256 x scan code, + 65536 for a key the
// keyboard repeats), ticks.
EM_JS(int, traxel_page_take_input, (int32_t* items, int capacity), {
  return Module.traxelPage.takeInput(HEAP32, items >> 2, capacity);
});
EM_JS(int, traxel_page_leave_requested, (), {
  return Module.traxelPage.leaveRequested() ? 1 : 0;
});
EM_ASYNC_JS(void, traxel_page_sleep, (double deadlineMs), {
  await Module.traxelPage.sleep(deadlineMs);
});
// The picture on display (hosts/core/picture.h): 200 scan lines of 80
// bytes, the colour (0xRRGGBB) of the lit pixels of each of the 80 x 25
// character cells and the colour of unlit pixels; the bands of it that
// changed, four words each (top, bottom, left, right); then what the
// program waits for, as JSON.
EM_JS(void, traxel_page_show, (const uint8_t* bits, const uint32_t* litColours, uint32_t unlitColour,
                               const int32_t* bands, int bandCount, const char* view), {
  Module.traxelPage.show(HEAPU8.subarray(bits, bits + 16000),
                         HEAPU32.subarray(litColours >> 2, (litColours >> 2) + 2000), unlitColour,
                         HEAP32.subarray(bands >> 2, (bands >> 2) + 4 * bandCount),
                         JSON.parse(UTF8ToString(view)));
});
// What the program waits for has changed while its screen has not (a key
// it took and refused, a train that came to wait): the view alone.
EM_JS(void, traxel_page_view, (const char* view), {
  Module.traxelPage.viewChanged(JSON.parse(UTF8ToString(view)));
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
EM_JS(void, traxel_page_announce, (const char* text, int length), {
  Module.traxelPage.announce(UTF8ToString(text, length));
});
EM_JS(void, traxel_page_screen_text, (const char* text, int length), {
  Module.traxelPage.screenText(UTF8ToString(text, length));
});
EM_JS(void, traxel_page_ended, (int status, const char* message), {
  Module.traxelPage.ended(status, UTF8ToString(message));
});
// clang-format on

namespace {

static_assert(sizeof(host::Picture::bits) == 16000 && sizeof(host::Picture::litColours) == 2000 * 4,
              "the page reads 200 lines of 80 bytes and the colours of 80 x 25 cells");
static_assert(sizeof(host::Band) == 4 * sizeof(int32_t), "the page reads a band as four words");

enum class ProgramNumber { builder = 0, runner = 1 };

// The programs the page offers, by the number the page gives.
const pc::Program* const kPrograms[] = {&builder::kProgram, &runner::kProgram};

// A PC for the page's own questions: nothing on it ever waits.
class ScratchHost : public pc::Host {
 public:
  void wait(pc::Pc& pc, pc::WaitFor) override { pc.exit(pc::kExitHostFault); }
  void beep(int, int) override {}
  void logEvent(std::string_view) override {}
};

void appendJsonChar(std::string& out, char ch) {
  out += '"';
  if (ch == '"' || ch == '\\') out += '\\';
  out += ch;
  out += '"';
}

// A name of the programs' own characters (letters, digits and the few
// others DOS allows in a name) as a JSON string.
void appendJsonName(std::string& out, const char* name) {
  out += '"';
  for (const char* c = name; *c != 0; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    if (static_cast<unsigned char>(*c) >= 32 && static_cast<unsigned char>(*c) < 127) out += *c;
  }
  out += '"';
}

const char* builderPhaseName(builder::Phase phase) {
  switch (phase) {
    case builder::Phase::title: return "title";
    case builder::Phase::name: return "name";
    case builder::Phase::sketch: return "sketch";
    case builder::Phase::placing: return "placing";
    case builder::Phase::busy: return "busy";
  }
  return "busy";
}

const char* placementName(builder::Placement placement) {
  switch (placement) {
    case builder::Placement::fits: return "fits";
    case builder::Placement::noTrack: return "noTrack";
    case builder::Placement::noRoom: return "noRoom";
  }
  return "fits";
}

// What the builder waits for, from its view: "title" (any key), "name" (a
// line), "sketch", "placing", or "busy" (laying track and writing: it
// reads no key); whether the pen is down; the cursor's cell and its pixel
// point (null outside the sketch and placement); the layout's name once
// accepted ("" before); while placing, the train of the last train key,
// what that key would do at the cursor ("fits", "noTrack", "noRoom"), the
// cell of each placed train's lead car, and the cells with track (a number
// a row, rows 1 to 24, bit c - 1 for column c).
std::string builderView(const pc::Pc&) {
  const builder::View v = builder::liveView();
  std::string out = std::string("{\"program\":\"builder\",\"phase\":\"") + builderPhaseName(v.phase) +
                    "\",\"pen\":" + (v.penDown ? "1" : "0") + ",\"moves\":" + std::to_string(v.moves) + ",\"name\":";
  appendJsonName(out, v.layoutName);
  out += ",\"cursor\":";
  if (v.cursorColumn == 0) {
    out += "null";
  } else {
    out += "{\"column\":" + std::to_string(v.cursorColumn) + ",\"row\":" + std::to_string(v.cursorRow) +
           ",\"x\":" + std::to_string(v.cursorX) + ",\"y\":" + std::to_string(v.cursorY) + "}";
  }
  if (v.phase != builder::Phase::placing) return out + "}";
  out += ",\"selected\":" + std::to_string(v.selectedTrain) + ",\"placement\":";
  out += v.selectedTrain == 0 ? std::string("null") : std::string("\"") + placementName(v.selectedPlacement) + "\"";
  out += ",\"placed\":[";
  for (int train = 1; train <= builder::kTrains; ++train) {
    const builder::TrainPlace& place = v.trains[train];
    if (train > 1) out += ',';
    out += !place.placed ? std::string("null")
                         : "{\"column\":" + std::to_string(place.column) + ",\"row\":" + std::to_string(place.row) + "}";
  }
  out += "],\"track\":[";
  for (int row = 1; row <= builder::kRows; ++row) {
    if (row > 1) out += ',';
    out += std::to_string(v.trackRows[row]);  // 40 bits: a number JSON carries exactly
  }
  return out + "]}";
}

const char* runnerPhaseName(runner::Phase phase) {
  switch (phase) {
    case runner::Phase::menu: return "menu";
    case runner::Phase::drivePrompt: return "drive";
    case runner::Phase::name: return "name";
    case runner::Phase::running: return "running";
  }
  return "menu";
}

const char* trainStateName(runner::TrainState state) {
  switch (state) {
    case runner::TrainState::absent: return "absent";
    case runner::TrainState::stopped: return "stopped";
    case runner::TrainState::runs: return "runs";
    case runner::TrainState::waits: return "waits";
    case runner::TrainState::deadEnd: return "deadEnd";
    case runner::TrainState::offRoute: return "offRoute";
  }
  return "absent";
}

const char* switchSideName(runner::SwitchSide side) {
  switch (side) {
    case runner::SwitchSide::straight: return "straight";
    case runner::SwitchSide::left: return "left";
    case runner::SwitchSide::right: return "right";
  }
  return "straight";
}

// What the runner waits for, from its view: "menu", "drive" (the
// catalogue's drive prompt), "name" (a line), or "running"; the route's
// name as typed; and while running, each train's speed (null for a train
// not on the layout) and what it does ("stopped", "runs", "waits" for
// track held ahead, "deadEnd", "offRoute"; null when not on the layout),
// and each switch of the route loaded: the key that throws it, its point on
// the screen, whether it is thrown, the heading (1 to 8) of the route set,
// the side that route turns to, and the top-left pixel of its label's
// glyph on the screen (null when the runner drew none).
std::string runnerView(const pc::Pc&) {
  const runner::View v = runner::liveView();
  std::string out = std::string("{\"program\":\"runner\",\"phase\":\"") + runnerPhaseName(v.phase) + "\",\"route\":";
  appendJsonName(out, v.routeName);
  if (v.phase != runner::Phase::running) return out + "}";
  out += ",\"trains\":[";
  for (int train = 1; train <= runner::kTrains; ++train) {
    if (train > 1) out += ',';
    const runner::TrainView& t = v.trains[train];
    out += t.state == runner::TrainState::absent ? std::string("null") : std::to_string(t.speed);
  }
  out += "],\"trainStates\":[";
  for (int train = 1; train <= runner::kTrains; ++train) {
    if (train > 1) out += ',';
    const runner::TrainView& t = v.trains[train];
    out += t.state == runner::TrainState::absent ? std::string("null")
                                                 : std::string("\"") + trainStateName(t.state) + "\"";
  }
  out += "],\"switches\":[";
  for (int i = 0; i < v.switchCount; ++i) {
    const runner::SwitchView& sw = v.switches[i];
    if (i > 0) out += ',';
    out += "{\"key\":";
    appendJsonChar(out, sw.key);
    out += ",\"x\":" + std::to_string(sw.x) + ",\"y\":" + std::to_string(sw.y) +
           ",\"thrown\":" + (sw.thrown ? "1" : "0") + ",\"heading\":" + std::to_string(sw.heading) +
           ",\"side\":\"" + switchSideName(sw.side) + "\",\"glyph\":" +
           (sw.glyphDrawn ? "{\"x\":" + std::to_string(sw.glyphX) + ",\"y\":" + std::to_string(sw.glyphY) + "}"
                          : std::string("null")) +
           "}";
  }
  return out + "]}";
}

class BrowserPage : public host::web::Page {
 public:
  explicit BrowserPage(ProgramNumber program) : program_(program) {}
  void setMachine(const pc::Pc* machine) { machine_ = machine; }

  double nowMs() override { return traxel_page_now(); }

  void takeInput(std::deque<host::web::PageInput>& into) override {
    // Called at every wait point: a view that changed without the screen
    // goes to the page before it sends more.
    if (machine_ != nullptr) {
      std::string view = currentView();
      if (view != shownView_) {
        shownView_ = std::move(view);
        traxel_page_view(shownView_.c_str());
      }
    }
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
          case 3: item.kind = host::web::PageInput::Kind::readAgain; break;
          case 4: item.kind = host::web::PageInput::Kind::text; break;
          case 5: item.kind = host::web::PageInput::Kind::time; break;
          default: item.kind = host::web::PageInput::Kind::snap; break;
        }
        item.key = {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>((code >> 8) & 0xFF)};
        item.repeat = ((code >> 16) & 1) != 0;
        item.ticks = static_cast<uint32_t>(words[3 * i + 2]);
        into.push_back(item);
      }
      if (count < kBatch) return;
    }
  }

  bool leaveRequested() override { return traxel_page_leave_requested() != 0; }
  void sleep(double deadlineMs) override { traxel_page_sleep(deadlineMs); }
  void show(const host::Picture& picture, const host::Band* bands, int count) override {
    shownView_ = machine_ != nullptr ? currentView() : std::string("{}");
    traxel_page_show(&picture.bits[0][0], &picture.litColours[0][0], picture.unlitColour,
                     count > 0 ? &bands[0].top : nullptr, count, shownView_.c_str());
  }
  void snapshot() override { traxel_page_snapshot(); }
  void beep(int frequencyHz, double lengthMs) override { traxel_page_beep(frequencyHz, lengthMs); }
  void filesClosed() override { traxel_page_files_closed(); }
  void logEvent(std::string_view line) override {
    traxel_page_log(line.data(), static_cast<int>(line.size()));
  }
  void announce(std::string_view line) override {
    traxel_page_announce(line.data(), static_cast<int>(line.size()));
  }
  void screenText(std::string_view rows) override {
    traxel_page_screen_text(rows.data(), static_cast<int>(rows.size()));
  }

 private:
  std::string currentView() const {
    return program_ == ProgramNumber::builder ? builderView(*machine_) : runnerView(*machine_);
  }

  ProgramNumber program_;
  const pc::Pc* machine_ = nullptr;
  std::string shownView_;  // the view the page has last been given
};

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

// The keys of the last run, as a key script (hosts/core/run_keys.h).
host::RunKeys& lastRun() {
  static host::RunKeys run;
  return run;
}

// The last run's keys as a key script that the headless program plays back
// exactly (--keys): the page's "Save this run".
extern "C" EMSCRIPTEN_KEEPALIVE const char* traxel_run_keys() { return lastRun().script().c_str(); }

// program: 0 the builder, 1 the runner. virtualClock: 0 real time, 1
// virtual time, 2 virtual time paced by the page's clock (a run played). Drives map to the page's current directory.
extern "C" EMSCRIPTEN_KEEPALIVE int traxel_run(int program, int virtualClock) {
  const ProgramNumber number = program == 0 ? ProgramNumber::builder : ProgramNumber::runner;
  BrowserPage page(number);
  host::web::WebHost host(page, virtualClock == 2   ? host::web::Clock::paced
                                : virtualClock != 0 ? host::web::Clock::virtualTime
                                                    : host::web::Clock::real);
  host.setFacts(number == ProgramNumber::builder ? &builder::liveFacts : &runner::liveFacts);
  auto machine = std::make_unique<pc::Pc>(host);
  page.setMachine(machine.get());
  lastRun() = host::RunKeys{};
  host.recordKeys(&lastRun());
  const int status = pc::runProgram(*machine, *kPrograms[static_cast<int>(number)]);
  host.recordKeys(nullptr);
  lastRun().ended(machine->ticksElapsed());
  page.setMachine(nullptr);
  host.showLastPicture(machine->screen());
  traxel_page_ended(status, machine->exitMessage().c_str());
  return status;
}

// The largest route file the runner reads whole, in bytes: a file the page
// is given (a shared link) may not be larger.
extern "C" EMSCRIPTEN_KEEPALIVE int traxel_route_largest() { return traxel::kLargestRouteBytes; }

// 0 when size bytes hold a route file as the runner reads one, else what is
// wrong (common/route_check.h): 1 not whole records, 2 no terminator where
// the track must end, 3 not the 37 car records after it.
extern "C" EMSCRIPTEN_KEEPALIVE int traxel_route_check(const uint8_t* bytes, int size) {
  if (size <= 0) return traxel::kRouteNotWholeRecords;
  return traxel::routeFileFault(bytes, static_cast<size_t>(size));
}

// The picture of the route file NAME.RR in directory: the runner's screen
// just after it has loaded that route (its track, switches, trains and route
// label), drawn by the runner's own loader on a PC of its own. Two words
// first, the colours (0xRRGGBB) of lit and of unlit pixels, then the
// pixels: one bit a pixel, lit = 1, rows in screen order, 80 bytes each (a
// PBM image's data). Null when the runner cannot load the file.
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* traxel_route_picture(const char* directory, const char* name) {
  static uint32_t picture[2 + pc::kScreenHeight * pc::kBytesPerLine / 4];
  static runner::RunnerState state;
  const std::string_view base(name);
  if (base.empty() || base.size() > sizeof state.routeName.name) return nullptr;

  ScratchHost host;
  pc::DriveMap drives;
  drives.directory.fill(directory);
  pc::Pc machine(host, drives);
  bool loaded = false;
  pc::runOnPc(machine, [&](pc::Pc& pc) { loaded = runner::showRoute(state, pc, base); });
  machine.files().closeAll();
  if (!loaded) return nullptr;
  // The screen as it would be on display, taken as every host takes it (a
  // take brings the whole picture up to the screen).
  static host::PictureOnDisplay shown;
  host::Band bands[host::kMostBands];
  shown.take(machine.screen(), bands);
  picture[0] = shown.picture().litColours[0][0];  // graphics mode: one colour for all
  picture[1] = shown.picture().unlitColour;
  std::memcpy(picture + 2, shown.picture().bits, sizeof shown.picture().bits);
  return picture;
}

// The route file's extension without its dot ("RR"): a route file is
// named NAME.RR.
extern "C" EMSCRIPTEN_KEEPALIVE const char* traxel_route_extension() {
  static const std::string extension(traxel::kRouteExtension);
  return extension.c_str();
}

// The title of program 0 (the builder) or 1 (the runner), as their windows
// show it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* traxel_program_title(int program) {
  return kPrograms[program == 0 ? 0 : 1]->title;
}

// The builder's direction keys, for a page that moves the cursor by keys: a
// line "direction scan columnStep rowStep" for each of the eight
// directions (1 east, clockwise), from the builder's own table.
// The monitors every host shows (hosts/core/look.h): monitor m's name, and
// its unlit, dim and bright colours (shade 0, 1, 2) as 0xRRGGBB; an empty
// name past the last.
extern "C" EMSCRIPTEN_KEEPALIVE const char* traxel_monitor_name(int m) {
  return m >= 0 && m < host::kMonitorCount ? host::monitorColours(static_cast<host::Monitor>(m)).name : "";
}
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t traxel_monitor_colour(int m, int shade) {
  if (m < 0 || m >= host::kMonitorCount) return 0;
  const host::MonitorColours& colours = host::monitorColours(static_cast<host::Monitor>(m));
  return shade == 0 ? colours.unlit : shade == 1 ? colours.dim : colours.bright;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* traxel_builder_direction_keys() {
  static const std::string table = [] {
    std::string text;
    for (int d = 1; d <= traxel::kDirections; ++d) {
      text += std::to_string(d) + " " + std::to_string(builder::kKeypadCode[d]) + " " +
              std::to_string(traxel::columnStep[d]) + " " + std::to_string(traxel::rowStep[d]) + "\n";
    }
    return text;
  }();
  return table.c_str();
}
