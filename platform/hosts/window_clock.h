// The PC's timer tick in real time: 1,193,182 / 65,536 ticks a second
// (about 18.2065 Hz). Tick n falls due n x 65,536 / 1,193,182 s after the
// start, an absolute deadline, so the clock never drifts however late a
// single tick is taken.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

inline constexpr uint64_t kTimerInputHz = 1193182;
inline constexpr uint64_t kTimerDivisor = 65536;

// Time from the start to tick n, in nanoseconds (rounded down).
inline std::chrono::nanoseconds tickTime(uint64_t n) {
  const unsigned __int128 ns = static_cast<unsigned __int128>(n) * kTimerDivisor * 1000000000u / kTimerInputHz;
  return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

}  // namespace host
