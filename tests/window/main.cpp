// The window tests' main: runs the tests, or (started as
// "window_tests --probe NAME [host options]") one of the probe programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "hosts/native/host_main.h"
#include "hosts/window/window_module.h"
#include "window/probe.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--probe") == 0) {
    const pc::Program* program = window_testing::probeProgram(argv[2]);
    if (program == nullptr) {
      std::fprintf(stderr, "no probe '%s'\n", argv[2]);
      return 2;
    }
    std::vector<const char*> args = {argv[0]};
    for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
    // The probes link the window module's code; the programs load the module.
    return host::hostMain(static_cast<int>(args.size()), args.data(), *program, &traxel_window_interface);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
