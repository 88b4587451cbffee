// A program reaching a host.
#include "builder/editing/editing.h"
#include "hosts/native/session.h"
