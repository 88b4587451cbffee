// The PC's timer tick: the timer chip counts 1,193,182 pulses a second and
// the BIOS lets its tick fire every 65,536 of them, about 18.2065 times a
// second. Tick n falls due n x 65,536 / 1,193,182 s after the start, an
// absolute deadline, so a clock built on it never drifts however late a
// single tick is taken.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

inline constexpr uint64_t kTimerInputHz = 1193182;
inline constexpr uint64_t kTimerDivisor = 65536;

// The length of one tick.
inline constexpr double kTickSeconds = static_cast<double>(kTimerDivisor) / kTimerInputHz;
inline constexpr double kTickMs = 1000.0 * kTickSeconds;

// Time from the start to tick n, in nanoseconds (rounded down).
inline std::chrono::nanoseconds tickTime(uint64_t n) {
  const unsigned __int128 ns = static_cast<unsigned __int128>(n) * kTimerDivisor * 1000000000u / kTimerInputHz;
  return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

// Time from the start to tick n in units of 1 / perSecond s, rounded to the
// nearest (a GIF's hundredths of a second, say).
constexpr uint64_t tickTimeIn(uint64_t n, uint64_t perSecond) {
  return (n * kTimerDivisor * perSecond + kTimerInputHz / 2) / kTimerInputHz;
}

// Ticks in a span of whole seconds, rounded down.
constexpr uint64_t ticksIn(uint64_t seconds) { return seconds * kTimerInputHz / kTimerDivisor; }

}  // namespace pc
