// The railway's work per timer tick, and for one hour of animation, with
// all five trains at speed 3 on a large route (five rings of 102 segments
// in all): the motion passes alone, and the whole runner run headless from
// a key script.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/hosts/headless.h"
#include "platform/hosts/key_script.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "ring_route.h"
#include "runner/cars.h"
#include "runner/runner.h"
#include "runner/shell/shell.h"
#include "runner/state.h"

namespace {

namespace fs = std::filesystem;

// Timer ticks in one hour.
constexpr int kTicksPerHour = static_cast<int>(pc::ticksIn(3600));
static_assert(kTicksPerHour == 65543);

// A directory holding the ring route as RINGS.RR, removed at the end.
struct RouteDirectory {
  fs::path dir = fs::temp_directory_path() / ("traxel-bench-" + std::to_string(getpid()));
  RouteDirectory() {
    fs::create_directories(dir);
    bench::writeRingRoute(dir / "RINGS.RR");
  }
  ~RouteDirectory() { fs::remove_all(dir); }
  pc::DriveMap drives() const {
    pc::DriveMap d;
    for (std::string& at : d.directory) at = dir.string();
    return d;
  }
};

const RouteDirectory& routeDirectory() {
  static const RouteDirectory route;
  return route;
}

host::KeyScript parse(const std::string& text) {
  host::KeyScript script;
  std::string error;
  if (!host::parseKeyScript(text, script, error)) std::abort();
  return script;
}

// A headless PC with the ring route loaded through the track and car
// loaders, every train set to speed 3.
struct LoadedRoute {
  host::HeadlessHost host{host::KeyScript{}, nullptr};
  pc::Pc pc{host, routeDirectory().drives()};
  std::unique_ptr<runner::RunnerState> state = std::make_unique<runner::RunnerState>();

  void load() {
    runner::RunnerState& s = *state;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    runner::initCarLinks(s);
    s.routeFile = -1;
    std::memcpy(s.routeName.name, "RINGS   ", 8);
    std::memcpy(s.routeName.extension, "RR ", 3);
    if (!runner::loadRoute(s, pc)) std::abort();
    for (int train = 1; train <= runner::kTrains; ++train) {
      runner::CarEntry& lead = s.cars[runner::kLeadCar[train]];
      lead.speed = 3;
      lead.lastSpeed = 2;
    }
  }

  // How many trains move in one more tick: all five, or the figures are
  // not of a full load.
  int movingTrains() {
    int moving = 0;
    runner::CarEntry before[runner::kTrains + 1];
    for (int t = 1; t <= runner::kTrains; ++t) before[t] = state->cars[runner::kLeadCar[t]];
    runner::runPasses(*state, pc);
    for (int t = 1; t <= runner::kTrains; ++t) {
      const runner::CarEntry& lead = state->cars[runner::kLeadCar[t]];
      if (lead.x != before[t].x || lead.y != before[t].y) ++moving;
    }
    return moving;
  }
};

void OneTickOfPasses(benchmark::State& st) {
  LoadedRoute route;
  route.load();
  for (auto _ : st) {
    runner::runPasses(*route.state, route.pc);
    benchmark::ClobberMemory();
  }
  st.counters["nodes"] = route.state->nodeCount;
  st.counters["movingTrains"] = route.movingTrains();
}
BENCHMARK(OneTickOfPasses);

void OneHourOfPasses(benchmark::State& st) {
  LoadedRoute route;
  for (auto _ : st) {
    st.PauseTiming();
    route.load();
    st.ResumeTiming();
    for (int t = 0; t < kTicksPerHour; ++t) runner::runPasses(*route.state, route.pc);
    benchmark::ClobberMemory();
  }
  st.counters["ticks"] = kTicksPerHour;
  st.counters["movingTrains"] = route.movingTrains();
}
BENCHMARK(OneHourOfPasses)->Unit(benchmark::kMillisecond);

// The whole runner from its menu: R, the name, Enter, the fifteen speed
// keys (one a tick), an hour of ticks, Esc and Q; time flows only through
// the host's virtual clock.
void OneHourHeadless(benchmark::State& st) {
  std::string keys = "RRINGS<Enter>";
  for (const char* f : {"<F1>", "<F3>", "<F5>", "<F7>", "<F9>"}) keys += std::string(f) + f + f;
  keys += "<tick " + std::to_string(kTicksPerHour) + "><Esc>Q";
  const host::KeyScript script = parse(keys);
  uint64_t ticks = 0;
  for (auto _ : st) {
    host::HeadlessHost host(script, nullptr);
    pc::Pc pc(host, routeDirectory().drives());
    auto state = std::make_unique<runner::RunnerState>();
    if (pc::runOnPc(pc, [&](pc::Pc& p) { runner::runRunner(*state, p); }) != pc::kExitNormal) std::abort();
    ticks = pc.ticksElapsed();
  }
  st.counters["ticks"] = static_cast<double>(ticks);
}
BENCHMARK(OneHourHeadless)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
