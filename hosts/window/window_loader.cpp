// Finds and loads the window module when a window is to open: next to the
// program (the build tree), or in the library folder the program was
// installed with (TRAXEL_WINDOW_MODULE_DIR, relative to the program's
// folder). The module answers for the version of its interface the program
// asks for, or says it has none of that version.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "hosts/native/session.h"
#include "hosts/native/settings.h"
#include "hosts/window/window.h"
#include "hosts/window/window_host.h"

namespace host {

namespace {

std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// The interface of the module found on disk, of the version this program
// was built with; null with the reason.
const TraxelWindowInterface* loadWindowModule(std::string& error) {
  const std::string folder = programFolder();
  constexpr const char* kFile = "traxel-window.so";
  std::string path = folder + "/" + kFile;
  if (access(path.c_str(), F_OK) != 0) path = folder + "/" TRAXEL_WINDOW_MODULE_DIR "/" + kFile;
  // Kept loaded to the end: the module's threads and handlers may outlive the window.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    error = "cannot load the window module: " + std::string(why != nullptr ? why : path);
    return nullptr;
  }
  const auto interfaceOf = reinterpret_cast<TraxelWindowInterfaceOf>(dlsym(module, TRAXEL_WINDOW_INTERFACE_SYMBOL));
  if (interfaceOf == nullptr) {
    error = "the window module " + path + " is broken";
    return nullptr;
  }
  const TraxelWindowInterface* found = interfaceOf(TRAXEL_WINDOW_INTERFACE_VERSION);
  if (found == nullptr) {
    error = "the window module " + path + " has no interface of version " +
            std::to_string(TRAXEL_WINDOW_INTERFACE_VERSION);
    return nullptr;
  }
  return found;
}

// The interface has every call of its version.
bool whole(const TraxelWindowInterface& module) {
  return module.version == TRAXEL_WINDOW_INTERFACE_VERSION && module.open != nullptr && module.show != nullptr &&
         module.wait != nullptr && module.beep != nullptr && module.wake != nullptr && module.set_title != nullptr &&
         module.save_picture != nullptr && module.place != nullptr && module.close != nullptr;
}

}  // namespace

int runWindow(Session& session, TraxelWindowInterfaceOf moduleOf, FrameWatcher* watcher) {
  std::string error;
  const TraxelWindowInterface* module = nullptr;
  if (moduleOf != nullptr) {
    module = moduleOf(TRAXEL_WINDOW_INTERFACE_VERSION);
    if (module == nullptr) error = "the window module has no interface of this version";
  } else {
    module = loadWindowModule(error);
  }
  if (module != nullptr && !whole(*module)) {
    error = "the window module is broken";
    module = nullptr;
  }
  const HostOptions& options = session.options();
  // The settings kept from the last run, the options over them.
  const std::string settingsFile = settingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  KeptSettings kept;
  std::string warning;
  if (!settingsFile.empty() && !readSettings(settingsFile, kept, warning)) session.report(warning);
  WindowStart start;
  start.look = kept;
  if (options.monitor) start.look.monitor = *options.monitor;
  if (options.pixels) start.look.pixels = *options.pixels;
  start.routeName = session.routeName();
  std::unique_ptr<WindowSessionHost> window;
  if (module != nullptr) window = openWindowHost(*module, options, session.program(), start, watcher, error);
  if (window == nullptr) {
    session.report("no display to open a window on (" + error + "); run headless with --keys FILE");
    return pc::kExitHostFault;
  }
  if (!session.open(start.look.monitor)) return pc::kExitHostFault;
  const int status = session.run(*window);
  // Kept for the next run: what the person chose with the window's keys,
  // and the window's place; what an option chose was for this run only.
  if (!settingsFile.empty() && warning.empty()) {
    KeptSettings now = window->lookNow();
    if (options.monitor && !window->monitorChanged()) now.monitor = kept.monitor;
    if (options.pixels && !window->pixelsChanged()) now.pixels = kept.pixels;
    if (options.scale > 0) now.window = kept.window;
    std::string fault;
    if (now != kept && !writeSettings(settingsFile, now, fault)) session.report(fault);
  }
  return status;
}

}  // namespace host
