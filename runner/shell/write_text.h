// Text output for every screen of the runner, in text mode and in graphics
// mode 6 alike: place the cursor, then write each character with its
// attribute and move the cursor one column right. Rows and columns count
// from 0. Nothing wraps or is clipped by this routine; every caller places
// its text so that it fits on its row.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace runner {

void writeText(pc::Pc& pc, int row, int column, std::string_view text, uint8_t attribute);

}  // namespace runner
