#include "hosts/native/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "hosts/native/stop_signals.h"

namespace host {

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LogFile::open(const std::string& path, std::string& error) {
  path_ = path;
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error = "cannot open log file '" + path + "'";
    return false;
  }
  return true;
}

void LogFile::logEvent(std::string_view line) {
  if (fd_ < 0 || failed_) return;
  std::string text(line);
  text += '\n';
  // The whole line in one write where it can be, so that a log that many
  // runs append to keeps its lines whole.
  for (size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(fd_, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failed_ = true;
      if (report_) report_("cannot write log file '" + path_ + "'");
      return;
    }
    done += static_cast<size_t>(put);
  }
}

Session::Session(const HostOptions& options, const pc::Program& program)
    : options_(options), program_(program) {}

void Session::report(std::string_view message) const {
  std::fprintf(stderr, "%s: %.*s\n", program_.name, static_cast<int>(message.size()), message.data());
}

bool Session::open(Monitor monitor) {
  std::string error;
  const FaultReport report = [this](std::string_view message) { this->report(message); };
  log_.setFaultReport(report);
  recorder_.setFaultReport(report);
  if (!options_.logFile.empty() && !log_.open(options_.logFile, error)) {
    report(error);
    return false;
  }
  if (!options_.recordFile.empty() && !recorder_.open(options_.recordFile, error, monitor)) {
    report(error);
    return false;
  }
  return true;
}

int Session::run(SessionHost& host) {
  host.setLog(log_.isOpen() ? &log_ : nullptr);
  if (recorder_.isOpen()) host.setPictureWatcher(&recorder_);
  host.setStopSignal(&StopSignals::caught());
  StopSignals::wakeOnSignal(&host);
  pc::Pc machine(host, options_.drives);
  int status = pc::runProgram(machine, program_);
  // The picture as the program left it: the recording's last frame, and
  // what the window keeps up after a failure.
  Band bands[kMostBands];
  host.takePicture(machine, bands);
  // A recording that cannot be finished says so as it fails, and is
  // removed rather than left torn.
  const bool recorded = !recorder_.isOpen() || recorder_.finish(machine.ticksElapsed());
  if ((!recorded || log_.failed()) && (status == pc::kExitNormal || status == pc::kExitScriptEnded)) {
    status = pc::kExitHostFault;
  }
  if (status == pc::kExitFileFailure && !machine.exitMessage().empty()) report(machine.exitMessage());
  host.programEnded(machine, status);
  StopSignals::wakeOnSignal(nullptr);
  host.setPictureWatcher(nullptr);
  host.setLog(nullptr);
  // A stop signal decides the status, even when it came too late to
  // interrupt the program (the builder had already begun writing its file).
  if (const int signal = host.stopSignal(); signal != 0) status = pc::kExitBySignal + signal;
  return status;
}

}  // namespace host
