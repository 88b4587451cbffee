// Finds and loads the window module when a window is to open: next to the
// program (the build tree), or in the library folder the program was
// installed with (TRAXEL_WINDOW_MODULE_DIR, relative to the program's folder).
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "hosts/native/session.h"
#include "hosts/window/window.h"

namespace host {

namespace {

// The window module's host as the program's session sees it: every call is
// passed on, and the calls that may end the run go through the module's
// own entries, which catch that end there (see WindowModule); the run then
// ends on this side of the boundary.
class ModuleWindow final : public SessionHost {
 public:
  ModuleWindow(std::unique_ptr<SessionHost> host, const WindowModule& module, const char* programName)
      : host_(std::move(host)), module_(module), programName_(programName) {}

  void setLog(pc::EventLog* log) override {
    SessionHost::setLog(log);
    host_->setLog(log);
  }
  void setObserver(ScreenObserver* observer) override {
    SessionHost::setObserver(observer);
    host_->setObserver(observer);
  }
  void setStopSignal(const std::atomic<int>* signal) override {
    SessionHost::setStopSignal(signal);
    host_->setStopSignal(signal);
  }

  void wait(pc::Pc& pc, pc::WaitFor what) override {
    const int status = module_.wait(*host_, pc, what);
    if (status == kWaitReturned) return;
    if (status == kWaitFailed) {
      std::fprintf(stderr, "%s: the window failed\n", programName_);
      logEvent("window failed");
      pc.exit(pc::kExitHostFault);
    }
    // The PC has already closed its files and logged the exit.
    throw pc::ProgramExit{status};
  }
  void beep(int frequencyHz, int ticks) override { host_->beep(frequencyHz, ticks); }
  void programEnded(pc::Pc& pc, int status) override { module_.programEnded(*host_, pc, status); }
  void wake() override { host_->wake(); }

 private:
  std::unique_ptr<SessionHost> host_;
  const WindowModule& module_;
  const char* programName_;
};

std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

const WindowModule* loadWindowModule(std::string& error) {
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
  if (entry == nullptr || entry->build == nullptr || entry->open == nullptr || entry->wait == nullptr ||
      entry->programEnded == nullptr) {
    error = "the window module " + path + " is broken";
    return nullptr;
  }
  if (entry->build != windowModuleBuild()) {
    error = "the window module " + path + " is of another build";
    return nullptr;
  }
  return entry;
}

}  // namespace

int runWindowWatched(Session& session, FrameWatcher* watcher, WindowOpener opener) {
  std::string error;
  std::unique_ptr<SessionHost> window;
  if (opener != nullptr) {
    window = opener(session.options(), session.program(), watcher, error);
  } else if (const WindowModule* module = loadWindowModule(error)) {
    window = module->open(session.options(), session.program(), watcher, error);
    if (window != nullptr) window = std::make_unique<ModuleWindow>(std::move(window), *module, session.program().name);
  }
  if (window == nullptr) {
    session.report("no display to open a window on (" + error + "); run headless with --keys FILE");
    return pc::kExitHostFault;
  }
  if (!session.open()) return pc::kExitHostFault;
  return session.run(*window);
}

int runWindow(Session& session, WindowOpener opener) { return runWindowWatched(session, nullptr, opener); }

}  // namespace host
