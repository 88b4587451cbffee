// Running the builder's editing phases on a headless PC from key scripts.
#pragma once

#include <memory>
#include <string>

#include "builder/builder.h"
#include "builder/editing/editing.h"
#include "builder/state.h"
#include "support/test_host.h"

namespace editing_test {

// A zeroed builder state with its train tables filled, as the main flow
// leaves it before the first phase. Too big for the stack of a test.
inline std::unique_ptr<builder::BuilderState> freshState() {
  auto state = std::make_unique<builder::BuilderState>();
  builder::fillTrainTables(*state);
  return state;
}

// Every drive of the PC maps to dir.
inline pc::DriveMap drivesAt(const std::filesystem::path& dir) {
  pc::DriveMap drives;
  for (auto& directory : drives.directory) directory = dir.string();
  return drives;
}

// Lit pixels on the whole screen.
inline int litPixels(const pc::Screen& screen) {
  int count = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) count += screen.readPixel(x, y);
  }
  return count;
}

// Lit pixels in the rectangle x0..x1, y0..y1 (inclusive).
inline int litPixels(const pc::Screen& screen, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) count += screen.readPixel(x, y);
  }
  return count;
}

// The characters of a text row from column, as written.
inline std::string textAt(const pc::Screen& screen, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length && c < pc::kTextColumns; ++c) {
    text += static_cast<char>(screen.charAt(row, c));
  }
  return text;
}

// Occurrences of line (a whole line) in an event log.
inline int countLines(const std::string& log, const std::string& line) {
  int count = 0;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (log.compare(start, end - start, line) == 0) ++count;
    start = end + 1;
  }
  return count;
}

// The same key token n times.
inline std::string repeat(const std::string& token, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += token;
  return keys;
}

}  // namespace editing_test
