/*
 * Runs one program on a host lent by the caller, with an optional log and recording around the
 * run. open() comes before run(), which attaches only the outputs that were opened and detaches
 * them at the end. The exit status starts as the program's own and may be replaced by a recording
 * fault, then by a stop signal.
 */
#include "platform/hosts/session.h"

#include "platform/hosts/stop_signals.h"

namespace host {

LogFile::~LogFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool LogFile::open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "a");
  if (file_ == nullptr) {
    error = "cannot open log file '" + path + "'";
    return false;
  }
  return true;
}

void LogFile::logEvent(std::string_view line) {
  if (file_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

// Only references are kept, so the options and the program must outlive the session.
Session::Session(const HostOptions& options, const pc::Program& program)
    : options_(options), program_(program) {}

void Session::report(std::string_view message) const {
  // A string_view need not end in a null, so its length goes in as the precision.
  std::fprintf(stderr, "%s: %.*s\n", program_.name, static_cast<int>(message.size()), message.data());
}

bool Session::open() {
  std::string error;
  if (!options_.logFile.empty() && !log_.open(options_.logFile, error)) {
    report(error);
    return false;
  }
  if (!options_.recordFile.empty() && !recorder_.open(options_.recordFile, error)) {
    report(error);
    return false;
  }
  return true;
}

int Session::run(SessionHost& host) {
  host.setLog(log_.isOpen() ? &log_ : nullptr);
  if (recorder_.isOpen()) host.setObserver(&recorder_);
  host.setStopSignal(&StopSignals::caught());
  StopSignals::wakeOnSignal(&host);
  pc::Pc machine(host, options_.drives);
  int status = pc::runProgram(machine, program_);
  std::string error;
  if (recorder_.isOpen() && !recorder_.finish(machine.screen(), machine.ticksElapsed(), error)) {
    report(error);
    // Only a normal exit gives way to the recording fault; a program's own failure status is kept.
    if (status == pc::kExitNormal) status = pc::kExitHostFault;
  }
  if (status == pc::kExitFileFailure && !machine.exitMessage().empty()) report(machine.exitMessage());
  host.programEnded(machine, status);
  StopSignals::wakeOnSignal(nullptr);
  host.setObserver(nullptr);
  host.setLog(nullptr);
  // A stop signal decides the status, even when it came too late to
  // interrupt the program (the builder had already begun writing its file).
  if (const int signal = host.stopSignal(); signal != 0) status = pc::kExitBySignal + signal;
  return status;
}

}  // namespace host
