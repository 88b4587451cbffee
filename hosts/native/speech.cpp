/*
 * Binds the speech client's functions by name at run time and sends lines through them over one
 * connection. open() fills the library handle, the function pointers and the connection in that
 * order, and say() and the destructor work from what it left. When open() fails on a fresh object
 * the connection stays null, so say() does nothing.
 */
#include "hosts/native/speech.h"

#include <dlfcn.h>

namespace host {

namespace {

// The service's client calls, as libspeechd exports them.
using OpenCall = void* (*)(const char* clientName, const char* connectionName, const char* userName, int mode);
using SayCall = int (*)(void* connection, int priority, const char* text);
using CloseCall = void (*)(void* connection);

constexpr int kModeSingle = 0;    // SPD_MODE_SINGLE: one connection, no thread of its own
constexpr int kPriorityText = 3;  // SPD_TEXT: lines said in order, none lost

}  // namespace

// The connection goes first, since close_ points into the library that dlclose may unload. After a
// failed open() this still releases a library that did load.
Speech::~Speech() {
  if (connection_ != nullptr && close_ != nullptr) close_(connection_);
  if (library_ != nullptr) ::dlclose(library_);
}

bool Speech::open(const char* clientName, std::string& error, const char* libraryName) {
  library_ = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    error = std::string("--speak needs speech-dispatcher's library ") + libraryName +
            " (Debian: apt install speech-dispatcher)";
    return false;
  }
  const auto openCall = reinterpret_cast<OpenCall>(::dlsym(library_, "spd_open"));
  say_ = reinterpret_cast<SayCall>(::dlsym(library_, "spd_say"));
  close_ = reinterpret_cast<CloseCall>(::dlsym(library_, "spd_close"));
  if (openCall == nullptr || say_ == nullptr || close_ == nullptr) {
    error = std::string("--speak: ") + libraryName + " lacks the calls of speech-dispatcher's client";
    return false;
  }
  connection_ = openCall(clientName, "main", nullptr, kModeSingle);
  if (connection_ == nullptr) {
    error = "--speak cannot reach the speech service (is speech-dispatcher running?)";
    return false;
  }
  return true;
}

void Speech::say(std::string_view line) {
  if (connection_ == nullptr) return;
  // A string_view need not end in a NUL, which the C call relies on, hence the copy.
  const std::string text(line);
  say_(connection_, kPriorityText, text.c_str());
}

}  // namespace host
