// The window module's one entry: the programs load this module (with SDL2
// and the display and sound libraries it brings) only when a window opens.
#include <string>

#include "platform/hosts/window.h"

namespace {
const std::string kBuild = host::windowModuleBuild();
}  // namespace

extern "C" __attribute__((visibility("default"))) const host::WindowModule traxel_window_module = {
    kBuild.c_str(), &host::openWindow};
