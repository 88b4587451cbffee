// The PC model reaching up into a program.
#include "platform/font8x8.h"
#include "runner/state.h"
