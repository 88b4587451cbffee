// One run of a program on a native host, from the host options to the exit
// status: the event log (--log), the recording (--record), the run itself and
// the one-line report of how it ended. The headless host and the window both
// run their program through a Session.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "hosts/core/announcer.h"
#include "hosts/core/key_script.h"
#include "hosts/native/options.h"
#include "hosts/native/recorder.h"
#include "hosts/native/session_host.h"
#include "hosts/native/speech.h"
#include "platform/program.h"

namespace host {

// Says a one-line fault of the host as it happens.
using FaultReport = std::function<void(std::string_view message)>;

// The --log file: one line an event, appended and written out as it
// happens. A line that cannot be written is a fault of the host, said once
// as it happens; the program goes on without its log.
class LogFile : public pc::EventLog {
 public:
  LogFile() = default;
  ~LogFile() override;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return fd_ >= 0; }
  void setFaultReport(FaultReport report) { report_ = std::move(report); }
  void logEvent(std::string_view line) override;
  // True once a line could not be written.
  bool failed() const { return failed_; }

 private:
  int fd_ = -1;
  std::string path_;
  bool failed_ = false;
  FaultReport report_;
};

// Where the announcements go (--describe, --speak): lines on standard
// output or in a file, each written out as it is said, and speech. A line
// that cannot be written is a fault of the host, said once; the program
// goes on.
class AnnouncementOutput {
 public:
  AnnouncementOutput() = default;
  ~AnnouncementOutput();
  AnnouncementOutput(const AnnouncementOutput&) = delete;
  AnnouncementOutput& operator=(const AnnouncementOutput&) = delete;

  // False with the fault when the file cannot be made or the speech
  // service cannot be reached.
  bool open(const HostOptions& options, const char* programName, std::string& error);
  bool isOpen() const { return lines_ != nullptr || speaking_; }
  void setFaultReport(FaultReport report) { report_ = std::move(report); }
  void say(std::string_view line);
  bool failed() const { return failed_; }

 private:
  std::FILE* lines_ = nullptr;
  bool ownsLines_ = false;
  std::string path_;
  bool speaking_ = false;
  Speech speech_;
  bool failed_ = false;
  FaultReport report_;
};

class Session {
 public:
  Session(const HostOptions& options, const pc::Program& program);

  const HostOptions& options() const { return options_; }
  const pc::Program& program() const { return program_; }
  // The program's facts for the announcements (--describe, --speak).
  void setFacts(FactsOf facts) { facts_ = facts; }

  // Opens the log and the recording the options ask for, the recording in
  // the colours of monitor; false after reporting the fault.
  bool open(Monitor monitor = Monitor::adapter);

  // Runs the program on a PC that host presents, until it ends; reports a
  // failure's message and finishes the recording. The exit status; a log
  // or a recording that could not be written makes it kExitHostFault where
  // the program would have ended normally or at the end of its key script.
  int run(SessionHost& host);

  // Keys typed as the window opens, before the person's (a key script's
  // keys: --open's that load a route); false when the script is wrong.
  bool typeAtStart(const std::string& script, std::string& error);
  // A run to play in the window in place of the person's keys (a replay
  // link's): its keys go into the buffer by the rules of virtual time,
  // with each tick let pass in real time; false when the script is wrong.
  bool playRun(const std::string& script, std::string& error);
  // Where the name of the route on display comes from (the composition
  // root binds it to the program's view; may be null): a saved picture's
  // file name says it.
  using RouteName = const char* (*)();
  void setRouteName(RouteName routeName) { routeName_ = routeName; }
  RouteName routeName() const { return routeName_; }

  // Says one line on standard error, after the program's name.
  void report(std::string_view message) const;

 private:
  const HostOptions& options_;
  const pc::Program& program_;
  // --save-keys: writes the run's keys, whole, once the program has ended;
  // false after saying why it could not.
  bool saveKeys(uint64_t endTick);

  LogFile log_;
  GifRecorder recorder_;
  FactsOf facts_ = nullptr;
  AnnouncementOutput announcements_;
  RunKeys runKeys_;
  KeyScript startKeys_;
  KeyScript run_;
  RouteName routeName_ = nullptr;
};

}  // namespace host
