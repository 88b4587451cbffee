/*
 * Holds five small programs written against the PC interface and the lookup that finds one by
 * name. Each draws on the screen, waits for keys or ticks and logs what came. The two that count
 * ticks share one flag, set by the hooked handler and cleared by waitTick. Only workProbe returns;
 * the others end in endless loops.
 */
#include "window/probe.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

namespace window_testing {

namespace {

void logKey(pc::Pc& pc, pc::Key key) {
  pc.log("key " + std::to_string(key.ch) + " " + std::to_string(key.scan));
}

// Does not return, so a probe calls it last.
[[noreturn]] void echoKeys(pc::Pc& pc) {
  for (;;) {
    const pc::Key key = pc.waitKey();
    logKey(pc, key);
    char text[16];
    std::snprintf(text, sizeof text, "%3d,%3d  ", key.ch, key.scan);
    pc.screen().print(text);
    if (key.ch == 'b') pc.beep(800, 4);
  }
}

void keysProbe(pc::Pc& pc) {
  pc.screen().setMode(3);
  pc.screen().print("Ready");
  pc.screen().newLine();
  echoKeys(pc);
}

void drawFirstPicture(pc::Screen& screen) {
  screen.setMode(6);
  // A frame along the screen's edges and its diagonals.
  screen.drawLine(0, 0, 639, 0, 1);
  screen.drawLine(639, 0, 639, 199, 1);
  screen.drawLine(639, 199, 0, 199, 1);
  screen.drawLine(0, 199, 0, 0, 1);
  screen.drawLine(0, 0, 639, 199, 1);
  screen.drawLine(0, 199, 639, 0, 1);
  // Scatters dots over rows 100 to 106: x = 20 gives 106, 23 gives 102, 26 gives 105.
  for (int x = 20; x < 620; x += 3) screen.setPixel(x, 100 + (x % 7));
  screen.setCursor(12, 30);
  screen.print("TRAXEL 640 x 200");
}

void drawText(pc::Screen& screen) {
  screen.setMode(3);
  screen.setCursor(2, 10);
  screen.print("Normal text, attribute 07h");
  screen.setCursor(4, 10);
  screen.print("Bright text, attribute 0Fh", pc::kBright);
  screen.setCursor(24, 0);
  screen.print("Bottom row \xdb\xdc\xdf");
}

void drawSecondPicture(pc::Screen& screen) {
  screen.setMode(6);
  pc::SmallBitmap car{8, 5, {}};
  for (int r = 0; r < 5; ++r) car.rows[r] = 0xFF00;
  // Steps of 16 across and 5 down keep the blocks from overlapping, so XOR erases none. The last,
  // i = 36, starts at 580, 184 and ends on row 188.
  for (int i = 0; i < 37; ++i) screen.xorBitmap(4 + 16 * i, 4 + 5 * i, car);
  screen.drawLine(4, 188, 628, 4, 1);
  screen.setCursor(24, 0);
  screen.print("SPD 1:+0  SPD 2:-3");
}

// Each picture is finished before the next wait, so a host that takes the screen at wait points
// gets three whole pictures.
void pictureProbe(pc::Pc& pc) {
  drawFirstPicture(pc.screen());
  logKey(pc, pc.waitKey());
  drawText(pc.screen());
  logKey(pc, pc.waitKey());
  drawSecondPicture(pc.screen());
  echoKeys(pc);
}

volatile uint8_t tickFlag = 0;

void onTick(void*) { tickFlag = 1; }

// Clearing first drops a tick that came between calls, so each call waits for a new one. onTick
// must be hooked, or nothing sets the flag.
void waitTick(pc::Pc& pc) {
  tickFlag = 0;
  pc.waitForFlag(tickFlag);
}

// User plus system time of the whole process, all threads included.
double cpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

void ticksProbe(pc::Pc& pc) {
  pc.screen().setMode(3);
  pc.holdTicks();
  pc.hookTick(&onTick, nullptr);
  pc.allowTicks();
  // The first ticks may come late while the window is still being set up;
  // the count starts once they come in step.
  for (int i = 0; i < 5; ++i) waitTick(pc);
  // Starts just after a tick, so the span covers 36 whole periods, near 1980 ms at about 55 ms
  // each.
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = cpuMilliseconds();
  constexpr int kTicks = 36;
  for (int i = 0; i < kTicks; ++i) waitTick(pc);
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpuMilliseconds() - cpuStart;
  pc.holdTicks();
  pc.hookTick(nullptr, nullptr);
  pc.allowTicks();
  pc.log("ticks " + std::to_string(kTicks) + " ms " + std::to_string(static_cast<int>(ms)) + " cpu " +
         std::to_string(static_cast<int>(cpu)));
  pc.screen().print("Ticks counted");
  echoKeys(pc);
}

void trainsProbe(pc::Pc& pc) {
  pc::Screen& screen = pc.screen();
  screen.setMode(6);
  pc::SmallBitmap car{8, 5, {}};
  for (int r = 0; r < 5; ++r) car.rows[r] = 0xFF00;
  int x[5] = {10, 10, 10, 10, 10};
  pc.holdTicks();
  pc.hookTick(&onTick, nullptr);
  pc.allowTicks();
  // The loop below erases before it draws, so the trains must already be on the screen.
  for (int t = 0; t < 5; ++t) {
    for (int c = 0; c < 4 + t; ++c) screen.xorBitmap(x[t] + 10 * c, 30 + 35 * t, car);
  }
  for (;;) {
    waitTick(pc);
    while (pc.keyWaiting()) logKey(pc, pc.waitKey());
    for (int t = 0; t < 5; ++t) {
      // A second XOR at the same place erases, so x[t] may change only between the two loops.
      for (int c = 0; c < 4 + t; ++c) screen.xorBitmap(x[t] + 10 * c, 30 + 35 * t, car);
      // After 500 comes 10 again; the longest train's eighth car then reaches 570 at most.
      x[t] = x[t] + 2 > 500 ? 10 : x[t] + 2;
      for (int c = 0; c < 4 + t; ++c) screen.xorBitmap(x[t] + 10 * c, 30 + 35 * t, car);
    }
  }
}

// Works for two seconds after the first key without a wait point, as a
// save of a long route does, then ends normally.
void workProbe(pc::Pc& pc) {
  pc.screen().setMode(3);
  pc.screen().print("Ready");
  logKey(pc, pc.waitKey());
  pc.log("working");
  // Timed by the clock, since waiting for ticks would be a wait point.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) ::usleep(10000);
  pc.screen().print(" done");
  pc.log("worked");
}

// probeProgram matches on the title, so its ending is the probe's name.
const pc::Program kProbes[] = {
    {"probe", "Traxel window probe: keys", &keysProbe},
    {"probe", "Traxel window probe: picture", &pictureProbe},
    {"probe", "Traxel window probe: ticks", &ticksProbe},
    {"probe", "Traxel window probe: trains", &trainsProbe},
    {"probe", "Traxel window probe: work", &workProbe},
};

}  // namespace

// The result points into the static table and stays valid; an unknown name gives null.
const pc::Program* probeProgram(const std::string& name) {
  for (const auto& probe : kProbes) {
    if (std::string(probe.title) == "Traxel window probe: " + name) return &probe;
  }
  return nullptr;
}

std::string selfPath() {
  char path[PATH_MAX];
  // readlink adds no terminator, so n sets the length; failure gives an empty string.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace window_testing
