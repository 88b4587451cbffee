// One run of a program on a native host, from the host options to the exit
// status: the event log (--log), the recording (--record), the run itself and
// the one-line report of how it ended. The headless host and the window both
// run their program through a Session.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/hosts/options.h"
#include "platform/hosts/recorder.h"
#include "platform/hosts/session_host.h"
#include "platform/program.h"

namespace host {

// The --log file: one line an event, appended and flushed as it happens.
class LogFile : public pc::EventLog {
 public:
  LogFile() = default;
  ~LogFile() override;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  void logEvent(std::string_view line) override;

 private:
  std::FILE* file_ = nullptr;
};

class Session {
 public:
  Session(const HostOptions& options, const pc::Program& program);

  const HostOptions& options() const { return options_; }
  const pc::Program& program() const { return program_; }

  // Opens the log and the recording the options ask for; false after
  // reporting the fault.
  bool open();

  // Runs the program on a PC that host presents, until it ends; reports a
  // failure's message and finishes the recording. The exit status.
  int run(SessionHost& host);

  // Says one line on standard error, after the program's name.
  void report(std::string_view message) const;

 private:
  const HostOptions& options_;
  const pc::Program& program_;
  LogFile log_;
  GifRecorder recorder_;
};

}  // namespace host
