/*
 * Puts a start-up message in an SDL box when no terminal is there to carry it. showStartMessage()
 * first asks startedWithoutATerminal(), then looks for a display variable, and only then loads
 * SDL; if one of these steps fails, no box appears and the caller is not told.
 */
#include "hosts/native/start_failure.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace host {

namespace {

// A variable set to an empty string counts as unset.
bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// SDL's flags of a simple message box.
constexpr uint32_t kErrorBox = 0x10;
constexpr uint32_t kWarningBox = 0x20;

}  // namespace

bool startedWithoutATerminal() {
  if (::isatty(STDIN_FILENO) != 0 || ::isatty(STDERR_FILENO) != 0) return false;
  // /dev/tty stands for the controlling terminal, so one is found even when input and errors are
  // both redirected.
  const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return true;
  ::close(terminal);
  return false;
}

void showStartMessage(const char* programTitle, const std::string& message, StartMessage kind) {
  if (!startedWithoutATerminal() || (!named("DISPLAY") && !named("WAYLAND_DISPLAY"))) return;
  // SDL itself, not the window module: the module may be what failed.
  void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (sdl == nullptr) return;
  using ShowBox = int (*)(uint32_t flags, const char* title, const char* text, void* window);
  using Quit = void (*)();
  const auto show = reinterpret_cast<ShowBox>(::dlsym(sdl, "SDL_ShowSimpleMessageBox"));
  const auto quit = reinterpret_cast<Quit>(::dlsym(sdl, "SDL_Quit"));
  if (show != nullptr) {
    // For a program titled X, a failure reads "X: cannot start"; a warning keeps plain "X".
    const std::string title = std::string(programTitle) + (kind == StartMessage::failure ? ": cannot start" : "");
    show(kind == StartMessage::failure ? kErrorBox : kWarningBox, title.c_str(), message.c_str(), nullptr);
  }
  if (quit != nullptr) quit();
}

}  // namespace host
