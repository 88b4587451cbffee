// The railway's work per timer tick, and for one hour of animation, with
// all five trains at speed 3 on a large route.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/hosts/headless.h"
#include "platform/pc.h"
#include "ring_route.h"
#include "runner/cars.h"
#include "runner/state.h"

namespace {

// Timer ticks in one hour: 3600 s at 1,193,182 / 65,536 ticks a second.
constexpr int kTicksPerHour = 65543;

struct Machine {
  host::HeadlessHost host{host::KeyScript{}, nullptr, nullptr};
  pc::Pc pc{host};
  std::unique_ptr<runner::RunnerState> state = std::make_unique<runner::RunnerState>();
};

// How many trains move in one more tick: all five, or the figures are not
// of a full load.
int movingTrains(Machine& m) {
  int moving = 0;
  int16_t x[runner::kTrains + 1];
  int16_t y[runner::kTrains + 1];
  for (int t = 1; t <= runner::kTrains; ++t) {
    x[t] = m.state->cars[runner::kLeadCar[t]].x;
    y[t] = m.state->cars[runner::kLeadCar[t]].y;
  }
  bench::runTick(*m.state, m.pc);
  for (int t = 1; t <= runner::kTrains; ++t) {
    const runner::CarEntry& lead = m.state->cars[runner::kLeadCar[t]];
    if (lead.x != x[t] || lead.y != y[t]) ++moving;
  }
  return moving;
}

void OneTick(benchmark::State& st) {
  Machine m;
  bench::loadRingRoute(*m.state, m.pc, 3);
  for (auto _ : st) {
    bench::runTick(*m.state, m.pc);
    benchmark::ClobberMemory();
  }
  st.counters["movingTrains"] = movingTrains(m);
}
BENCHMARK(OneTick);

void OneHour(benchmark::State& st) {
  Machine m;
  for (auto _ : st) {
    st.PauseTiming();
    bench::loadRingRoute(*m.state, m.pc, 3);
    st.ResumeTiming();
    for (int t = 0; t < kTicksPerHour; ++t) bench::runTick(*m.state, m.pc);
    benchmark::ClobberMemory();
  }
  st.counters["ticks"] = kTicksPerHour;
  st.counters["movingTrains"] = movingTrains(m);
}
BENCHMARK(OneHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
