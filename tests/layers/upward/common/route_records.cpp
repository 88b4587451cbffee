// A path that climbs out of its folder, and the route format reaching past
// the PC's constants.
#include "../runner/state.h"
#include "platform/adapter.h"
#include "platform/pc.h"
