// One program reaching into the other.
#include "builder/state.h"
