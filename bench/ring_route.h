// A large route for the benchmarks: five closed rings, one inside the
// other, each an octagon of straight runs cut into segments of at most
// five cells, with one train on each ring (the longest train outside),
// written as a route file the way the builder writes one.
#pragma once

#include <filesystem>

namespace bench {

// Writes the route file at path.
void writeRingRoute(const std::filesystem::path& path);

}  // namespace bench
