// The headless host: keys come from a key script and time is virtual. The
// clock moves only while the program waits; see HeadlessHost::wait.
#pragma once

#include <cstdio>
#include <string>

#include "platform/hosts/key_script.h"
#include "platform/hosts/session_host.h"
#include "platform/pc.h"

namespace host {

class HeadlessHost : public SessionHost {
 public:
  // errors: where the one-line end messages go (may be null).
  explicit HeadlessHost(KeyScript script, std::FILE* errors = stderr);

  // At a wait point: first runs the script (unless a <tick N> hold is under
  // way): keys go into the buffer while it has room, a snapshot is written
  // once the buffer is empty, and a <tick N> starts a hold. Then, if the
  // program still has to wait, one tick passes. When the script has ended
  // and the buffer is empty, the program ends with "key script ended" (3).
  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int, int) override {}

  bool scriptEnded() const { return position_ >= script_.size() && holdLeft_ == 0; }

 private:
  void runScript(pc::Pc& pc);

  KeyScript script_;
  size_t position_ = 0;
  uint32_t holdLeft_ = 0;
  std::FILE* errors_;
};

// Runs the program from the key script the session's options name; the
// exit status.
class Session;
int runHeadless(Session& session);

}  // namespace host
