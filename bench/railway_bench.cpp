// The railway's work per timer tick, and for one hour of animation, with
// all five trains at speed 3 on a large route (five rings of 102 segments
// in all): the motion passes alone, and the whole runner run headless from
// a key script, in this process and as a process of its own. And the
// programs' headless start-up, beside /bin/true.
//
// The process figures are processor time (user and system) of the child,
// reported as the benchmark's time. TRAXEL_BENCH_RUNNER and
// TRAXEL_BENCH_BUILDER name other builds of the programs to measure.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/core/key_script.h"
#include "platform/pc.h"
#include "platform/program.h"
#include "platform/timer.h"
#include "ring_route.h"
#include "runner/cars.h"
#include "runner/railway/railway.h"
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
    bench::writeRingRoute(dir / ("RINGS." + std::string(traxel::kRouteExtension)));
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
    if (!runner::showRoute(s, pc, "RINGS")) std::abort();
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

// ---- Whole processes ----------------------------------------------------------

extern "C" char** environ;

std::string programPath(const char* variable, const char* built) {
  const char* other = std::getenv(variable);
  return other != nullptr && *other != 0 ? other : built;
}

// Runs argv in dir with its output discarded; the processor time it took,
// in seconds, or a negative number when it did not end with `status`.
double childSeconds(const std::vector<std::string>& argv, const fs::path& dir, int status) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int result = 0;
  rusage usage{};
  wait4(pid, &result, 0, &usage);
  if (!WIFEXITED(result) || WEXITSTATUS(result) != status) return -1;
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runProcess(benchmark::State& st, const std::vector<std::string>& argv, int status) {
  for (auto _ : st) {
    const double seconds = childSeconds(argv, routeDirectory().dir, status);
    if (seconds < 0) {
      st.SkipWithError(("'" + argv[0] + "' did not end as expected").c_str());
      return;
    }
    st.SetIterationTime(seconds);
  }
}

// Start-up of a headless run: the program run on an empty key script, so
// it ends at its first wait for a key (status 3) with its first screen drawn.
void HeadlessStartUp(benchmark::State& st, const char* variable, const char* built) {
  const fs::path script = routeDirectory().dir / "empty.keys";
  std::ofstream(script).close();
  runProcess(st, {programPath(variable, built), "--keys", script.string()}, 3);
}
BENCHMARK_CAPTURE(HeadlessStartUp, runner, "TRAXEL_BENCH_RUNNER", TRAXEL_RUNNER)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(HeadlessStartUp, builder, "TRAXEL_BENCH_BUILDER", TRAXEL_BUILDER)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

// The floor: a process that does nothing.
void ProcessFloor(benchmark::State& st) { runProcess(st, {"/bin/true"}, 0); }
BENCHMARK(ProcessFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

// One hour of animation as a user runs it: the runner process from its
// start to its end on the key script of OneHourHeadless, all told.
void OneHourHeadlessProcess(benchmark::State& st) {
  std::string keys = "RRINGS<Enter>";
  for (const char* f : {"<F1>", "<F3>", "<F5>", "<F7>", "<F9>"}) keys += std::string(f) + f + f;
  keys += "<tick " + std::to_string(kTicksPerHour) + "><Esc>Q";
  const fs::path script = routeDirectory().dir / "hour.keys";
  std::ofstream(script) << keys;
  runProcess(st, {programPath("TRAXEL_BENCH_RUNNER", TRAXEL_RUNNER), "--keys", script.string()}, 0);
}
BENCHMARK(OneHourHeadlessProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
