// Small programs the window tests run in a real window (the test binary
// starts itself with --probe NAME): they show and log what the PC gives
// them, so a test can check the window host without the builder or runner.
#pragma once

#include <string>

#include "platform/program.h"

namespace window_testing {

// "keys": logs every key as "key CH SCAN" and shows it; 'b' also beeps.
// "picture": a graphics picture, then (after a key) normal and bright text,
//   then (after another key) a second picture; then every key as "key".
// "ticks": hooks the timer tick, logs "ticks N ms M cpu C" for 36 ticks
//   counted from the fifth, then logs keys as "keys" does.
// "trains": five blocks that move every tick, as trains do, until closed.
// "work": waits for a key, logs "working", works two seconds without a
//   wait point (as a long save does), logs "worked" and ends normally.
const pc::Program* probeProgram(const std::string& name);

// The test binary itself, for starting probes.
std::string selfPath();

}  // namespace window_testing
