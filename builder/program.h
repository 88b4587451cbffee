// The builder as a host runs it: its name, its title and its entry, which
// starts from zeroed tables as on a fresh PC.
#pragma once

#include "platform/program.h"

namespace builder {

// The builder's title: its title screen's first line, and the window's.
inline constexpr char kTitle[] = "TRAXEL Railroad Route Builder";

extern const pc::Program kProgram;

}  // namespace builder
