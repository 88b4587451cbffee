#include <cstdio>

#include "platform/hosts/host_main.h"

namespace host {

int runWindow(const HostOptions&, const ProgramInfo& program) {
  std::fprintf(stderr, "%s: no display host is built; run headless with --keys FILE\n", program.name);
  return 2;
}

}  // namespace host
