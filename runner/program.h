// The runner as a host runs it: its name, its title and its entry, which
// starts from zeroed tables as on a fresh PC.
#pragma once

#include "platform/program.h"

namespace runner {

// The runner's title (its window's; its screens show the banner instead).
inline constexpr char kTitle[] = "TRAXEL Railroad";

extern const pc::Program kProgram;

}  // namespace runner
