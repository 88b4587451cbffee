// The main() both programs share: reads the host options and runs the
// program in a window or headless.
#pragma once

#include "platform/hosts/options.h"

namespace host {

int hostMain(int argc, const char* const* argv, const ProgramInfo& program);

// Runs the program on a PC until it ends; returns its exit status.
int runProgram(pc::Pc& pc, const ProgramInfo& program);

// The window host; where none is built it says so and returns 2.
int runWindow(const HostOptions& options, const ProgramInfo& program);

}  // namespace host
