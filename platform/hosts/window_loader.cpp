// Finds and loads the window module when a window is to open: next to the
// program (the build tree), or in the library folder the program was
// installed with (TRAXEL_WINDOW_MODULE_DIR, relative to the program's folder).
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/hosts/session.h"
#include "platform/hosts/window.h"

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

WindowOpener loadWindowModule(std::string& error) {
  const std::string folder = programFolder();
  std::string path = folder + "/" + kWindowModuleFile;
  if (access(path.c_str(), F_OK) != 0) path = folder + "/" TRAXEL_WINDOW_MODULE_DIR "/" + kWindowModuleFile;
  // Kept loaded to the end: the module's threads and handlers may outlive the window.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    error = "cannot load the window module: " + std::string(why != nullptr ? why : path);
    return nullptr;
  }
  const auto* entry = static_cast<const WindowModule*>(dlsym(module, kWindowModuleEntry));
  if (entry == nullptr || entry->build == nullptr || entry->open == nullptr) {
    error = "the window module " + path + " is broken";
    return nullptr;
  }
  if (entry->build != windowModuleBuild()) {
    error = "the window module " + path + " is of another build";
    return nullptr;
  }
  return entry->open;
}

}  // namespace

int runWindowWatched(Session& session, FrameWatcher* watcher, WindowOpener opener) {
  std::string error;
  if (opener == nullptr) opener = loadWindowModule(error);
  std::unique_ptr<SessionHost> window;
  if (opener != nullptr) window = opener(session.options(), session.program(), watcher, error);
  if (window == nullptr) {
    session.report("no display to open a window on (" + error + "); run headless with --keys FILE");
    return pc::kExitHostFault;
  }
  if (!session.open()) return pc::kExitHostFault;
  return session.run(*window);
}

int runWindow(Session& session, WindowOpener opener) { return runWindowWatched(session, nullptr, opener); }

}  // namespace host
