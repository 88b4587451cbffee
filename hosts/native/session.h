// One run of a program on a native host, from the host options to the exit
// status: the event log (--log), the recording (--record), the run itself and
// the one-line report of how it ended. The headless host and the window both
// run their program through a Session.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "hosts/native/options.h"
#include "hosts/native/recorder.h"
#include "hosts/native/session_host.h"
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

class Session {
 public:
  Session(const HostOptions& options, const pc::Program& program);

  const HostOptions& options() const { return options_; }
  const pc::Program& program() const { return program_; }

  // Opens the log and the recording the options ask for, the recording in
  // the colours of monitor; false after reporting the fault.
  bool open(Monitor monitor = Monitor::adapter);

  // Runs the program on a PC that host presents, until it ends; reports a
  // failure's message and finishes the recording. The exit status; a log
  // or a recording that could not be written makes it kExitHostFault where
  // the program would have ended normally or at the end of its key script.
  int run(SessionHost& host);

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
  LogFile log_;
  GifRecorder recorder_;
  RouteName routeName_ = nullptr;
};

}  // namespace host
