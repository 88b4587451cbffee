// Includes that keep to the layers.
#include "common/route_format.h"
#include "platform/pc.h"
#include "runner/railway/railway.h"
