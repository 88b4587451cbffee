// The main() both native programs share: reads the host options and runs
// the program in a window or headless.
#pragma once

#include "platform/program.h"

namespace host {

int hostMain(int argc, const char* const* argv, const pc::Program& program);

}  // namespace host
