#pragma once

#include <string_view>

namespace pc {

// Where the PC reports events a script or test may want to see ("mode 6",
// "beep 800 4", "exit 0"); the host decides whether they go anywhere.
class EventLog {
 public:
  virtual ~EventLog() = default;
  virtual void logEvent(std::string_view line) = 0;
};

}  // namespace pc
