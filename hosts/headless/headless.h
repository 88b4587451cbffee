// The headless host: keys come from a key script and time is virtual. The
// clock moves only while the program waits, by the rules of virtual time
// (hosts/core/virtual_time.h); <snap NAME> writes NAME.pbm and NAME.txt.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "hosts/core/key_script.h"
#include "hosts/core/virtual_time.h"
#include "hosts/native/session_host.h"
#include "platform/pc.h"

namespace host {

class HeadlessHost : public SessionHost, private VirtualTimePort {
 public:
  // errors: where the one-line end messages go (may be null).
  explicit HeadlessHost(KeyScript script, std::FILE* errors = stderr);
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // At a wait point: the script runs and time passes as virtual time has
  // it. When the script has ended and the buffer is empty, the program ends
  // with "key script ended" (3).
  void wait(pc::Pc& pc, pc::WaitFor what) override;
  void beep(int, int) override { heardBeep(); }

  // The program's name, which starts each message the host says (none
  // unless set).
  void setProgramName(std::string name) { programName_ = std::move(name); }

  // Snapshot names are paths relative to this folder (the working
  // directory unless set).
  void setSnapshotFolder(std::string folder) { snapshotFolder_ = std::move(folder); }

 private:
  void endIfAsked(pc::Pc& pc) override { endOnStopSignal(pc); }
  void snapshot(pc::Pc& pc, const ScriptItem& item) override;
  void scriptRanOut(pc::Pc& pc) override;
  // Says message on the errors' stream, after the program's name.
  void say(const std::string& message) const;

  HeldScript script_;
  ScriptFeed feed_{script_};
  std::FILE* errors_;
  std::string snapshotFolder_;
  std::string programName_;
};

// Reads and parses the key script at path, as it is read; false with a
// one-line message when it cannot be read, held or parsed. A FIFO or a
// socket is refused (its open, or its reads, could wait for ever on a
// writer that never comes); a regular file or a device is read.
bool readKeyScript(const std::string& path, KeyScript& script, std::string& error);

// Runs the program from the key script the session's options name; the
// exit status.
class Session;
int runHeadless(Session& session);

}  // namespace host
