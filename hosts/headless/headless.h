// The headless host: keys come from a key script and time is virtual. The
// clock moves only while the program waits; see HeadlessHost::wait.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "hosts/core/key_script.h"
#include "hosts/native/session_host.h"
#include "platform/pc.h"

namespace host {

class HeadlessHost : public SessionHost {
 public:
  // errors: where the one-line end messages go (may be null).
  explicit HeadlessHost(KeyScript script, std::FILE* errors = stderr);
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // At a wait point: first runs the script (unless a <tick N> hold is under
  // way): keys go into the buffer while it has room, a snapshot is written
  // once the buffer is empty, and a <tick N> starts a hold. Then, if the
  // program still has to wait, one tick passes. When the script has ended
  // and the buffer is empty, the program ends with "key script ended" (3).
  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int, int) override {}

  // Snapshot names are paths relative to this folder (the working
  // directory unless set).
  void setSnapshotFolder(std::string folder) { snapshotFolder_ = std::move(folder); }

  bool scriptEnded() const { return position_ == script_.end() && holdLeft_ == 0; }

 private:
  void runScript(pc::Pc& pc);

  KeyScript script_;
  KeyScript::const_iterator position_;
  uint32_t holdLeft_ = 0;
  std::FILE* errors_;
  std::string snapshotFolder_;
};

// Reads and parses the key script at path, as it is read; false with a
// one-line message when it cannot be read, held or parsed.
bool readKeyScript(const std::string& path, KeyScript& script, std::string& error);

// Runs the program from the key script the session's options name; the
// exit status.
class Session;
int runHeadless(Session& session);

}  // namespace host
