// Speech through the system's speech service (speech-dispatcher), for
// --speak: its client library, libspeechd, is loaded at run time only when
// asked, as the window's libraries are, so that the programs start without
// it and a machine without it only loses --speak.
#pragma once

#include <string>
#include <string_view>

namespace host {

class Speech {
 public:
  Speech() = default;
  ~Speech();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Loads the library and connects to the service; false with a one-line
  // reason when either cannot be done. libraryName: the library to load
  // (the tests name one that is not there).
  bool open(const char* clientName, std::string& error, const char* libraryName = kLibrary);
  // Says one line, after the lines before it.
  void say(std::string_view line);

  static constexpr const char* kLibrary = "libspeechd.so.2";

 private:
  void* library_ = nullptr;
  void* connection_ = nullptr;
  int (*say_)(void*, int, const char*) = nullptr;
  void (*close_)(void*) = nullptr;
};

}  // namespace host
