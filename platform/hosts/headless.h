// The headless host: keys come from a key script and time is virtual. The
// clock moves only while the program waits; see HeadlessHost::wait.
#pragma once

#include <cstdio>
#include <string>

#include "platform/hosts/key_script.h"
#include "platform/pc.h"

namespace host {

// Sees the screen at every wait point, with the virtual time, before the
// clock moves on (used for recordings).
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  virtual void atWaitPoint(const pc::Screen& screen, uint64_t tick) = 0;
};

class HeadlessHost : public pc::Host {
 public:
  // log: where event lines go (may be null); errors: where the one-line
  // end messages go (may be null).
  HeadlessHost(KeyScript script, std::FILE* log = nullptr, std::FILE* errors = stderr);

  void setObserver(ScreenObserver* observer) { observer_ = observer; }

  // At a wait point: first runs the script (unless a <tick N> hold is under
  // way): keys go into the buffer while it has room, a snapshot is written
  // once the buffer is empty, and a <tick N> starts a hold. Then, if the
  // program still has to wait, one tick passes. When the script has ended
  // and the buffer is empty, the program ends with "key script ended" (3).
  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int, int) override {}
  void logEvent(std::string_view line) override;

  bool scriptEnded() const { return position_ >= script_.size() && holdLeft_ == 0; }

 private:
  void runScript(pc::Pc& pc);

  KeyScript script_;
  size_t position_ = 0;
  uint32_t holdLeft_ = 0;
  std::FILE* log_;
  std::FILE* errors_;
  ScreenObserver* observer_ = nullptr;
};

}  // namespace host
