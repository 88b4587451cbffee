// The runner's check of a route file, for the page's tests run by Node.js:
// reads the file on standard input and writes the fault's number (0 when
// the runner reads it; common/route_check.h).
#include <cstdio>
#include <vector>

#include "common/route_check.h"

int main() {
  std::vector<uint8_t> bytes;
  uint8_t piece[4096];
  size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, stdin)) > 0) bytes.insert(bytes.end(), piece, piece + got);
  std::printf("%d\n", bytes.empty() ? 1 : traxel::routeFileFault(bytes.data(), bytes.size()));
  return 0;
}
