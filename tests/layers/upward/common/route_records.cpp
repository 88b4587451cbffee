// A path that climbs out of its folder.
#include "../runner/state.h"
