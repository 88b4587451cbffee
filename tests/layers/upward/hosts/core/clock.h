// A host that knows a program.
#include "builder/state.h"
#include "platform/timer.h"
