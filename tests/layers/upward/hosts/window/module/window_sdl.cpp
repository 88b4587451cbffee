// The window module reaching past its interface.
#include "hosts/window/window_module.h"
#include "hosts/core/picture.h"
