// The window module's entry: the interface of window_module.h over the
// module's SDL window. Each call catches whatever the C++ inside may throw
// (it can only be running out of memory) and answers with a status, so no
// exception leaves the module.
#include <algorithm>
#include <cstring>
#include <string>

#include "hosts/window/module/window_sdl.h"
#include "hosts/window/window_module.h"

// The handle that callers hold. Constructing it only passes the options on; the window is not
// usable until the separate open step has succeeded.
struct TraxelWindow {
  explicit TraxelWindow(const TraxelWindowOptions& options) : window(options) {}
  host::SdlWindow window;
};

namespace {

// Cuts the text to fit and still ends it with a zero: with size 8, a text of 20 characters gives 7
// and the terminator. A null buffer or size 0 means the caller wants no reason.
void copyError(const std::string& text, char* error, uint32_t size) {
  if (error == nullptr || size == 0) return;
  const size_t length = std::min<size_t>(text.size(), size - 1);
  std::memcpy(error, text.data(), length);
  error[length] = '\0';
}

TraxelWindow* open(const TraxelWindowOptions* options, char* error, uint32_t errorSize) {
  try {
    auto* window = new TraxelWindow(*options);
    std::string why;
    // On success the caller owns the handle and gives it back through close. Otherwise the reason
    // is copied out and the handle deleted, and null is returned.
    if (window->window.open(why)) return window;
    copyError(why, error, errorSize);
    delete window;
  } catch (...) {
    copyError("the window could not be made", error, errorSize);
  }
  return nullptr;
}

int32_t show(TraxelWindow* window, const TraxelWindowPicture* picture, const TraxelWindowBand* bands, int32_t count) {
  try {
    return window->window.show(*picture, bands, count);
  } catch (...) {
    return TRAXEL_WINDOW_FAILED;
  }
}

int32_t wait(TraxelWindow* window, int32_t timeoutMs, TraxelWindowEvent* events, int32_t capacity) {
  try {
    return window->window.wait(timeoutMs, events, capacity);
  } catch (...) {
    // An exception has no status of its own here, so the display is asked whether it is gone; if
    // not, the call answers 0.
    return host::displayLost() ? TRAXEL_WINDOW_LOST : 0;
  }
}

void beep(TraxelWindow* window, int32_t frequencyHz, double seconds) {
  try {
    window->window.beep(frequencyHz, seconds);
  } catch (...) {
    // A beep that cannot be made is silence.
  }
}

void wake(TraxelWindow* window) { window->window.wake(); }

void setTitle(TraxelWindow* window, const char* title) {
  try {
    window->window.setTitle(title);
  } catch (...) {
  }
}

int32_t savePicture(TraxelWindow* window, const TraxelWindowPicture* picture, int32_t fd, char* error,
                    uint32_t errorSize) {
  try {
    std::string why;
    const int32_t status = window->window.savePicture(*picture, fd, why);
    // The error buffer is written only for this status; after another one its contents mean
    // nothing.
    if (status == TRAXEL_WINDOW_FAILED) copyError(why, error, errorSize);
    return status;
  } catch (...) {
    copyError("out of memory", error, errorSize);
    return host::displayLost() ? TRAXEL_WINDOW_LOST : TRAXEL_WINDOW_FAILED;
  }
}

int32_t place(TraxelWindow* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t* fullScreen) {
  try {
    // The five pointers are dereferenced unchecked, so none may be null.
    return window->window.place(*x, *y, *width, *height, *fullScreen);
  } catch (...) {
    return TRAXEL_WINDOW_FAILED;
  }
}

// Ends the handle's life; no other call may use it afterwards. Null is accepted, as delete ignores
// it.
void close(TraxelWindow* window) { delete window; }

// The entries are matched to the structure's fields by position, so their order must follow its
// declaration.
constexpr TraxelWindowInterface kInterface = {TRAXEL_WINDOW_INTERFACE_VERSION, &open, &show, &wait, &beep,
                                              &wake, &setTitle, &savePicture, &place, &close};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TraxelWindowInterface* traxel_window_interface(
    uint32_t version) {
  // Only an exact version match gets the table, since another version could lay out its fields
  // differently. The table is static: callers do not free it, and it is valid while the module
  // stays loaded.
  return version == TRAXEL_WINDOW_INTERFACE_VERSION ? &kInterface : nullptr;
}
