// The builder as a host runs it: its name, its window's title and its entry,
// which starts from zeroed tables as on a fresh PC.
#pragma once

#include "platform/program.h"

namespace builder {

extern const pc::Program kProgram;

}  // namespace builder
