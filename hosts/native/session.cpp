#include "hosts/native/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <cstdlib>
#include <string>

#include "hosts/core/shown_text.h"

#include "hosts/native/stop_signals.h"

namespace host {

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LogFile::open(const std::string& path, std::string& error) {
  path_ = path;
  // Opened without waiting: a FIFO that nobody reads is refused at once
  // instead of holding the program before it starts. A pipe or a device
  // that is there takes the lines as a file does.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error = "cannot open log file '" + shownText(path) + "'";
    if (errno == ENXIO) error += ": a FIFO that nobody reads";
    return false;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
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
    if (put < 0 && errno == EINTR && !stopRequested()) continue;
    if (put < 0 && errno == EINTR) {
      // A stop signal came while the line waited (a pipe nobody empties):
      // the program is ending, and its status says why.
      failed_ = true;
      return;
    }
    if (put <= 0) {
      failed_ = true;
      if (report_) report_("cannot write log file '" + shownText(path_) + "'");
      return;
    }
    done += static_cast<size_t>(put);
  }
}

AnnouncementOutput::~AnnouncementOutput() {
  if (ownsLines_ && lines_ != nullptr) std::fclose(lines_);
}

bool AnnouncementOutput::open(const HostOptions& options, const char* programName, std::string& error) {
  // A reader that goes away (--describe | head) makes a write fail, said
  // once, rather than a signal that ends the program.
  if (options.describe) std::signal(SIGPIPE, SIG_IGN);
  if (options.describe && options.describeFile.empty()) {
    lines_ = stdout;
  } else if (options.describe) {
    path_ = options.describeFile;
    lines_ = std::fopen(path_.c_str(), "we");
    if (lines_ == nullptr) {
      error = "cannot open describe file '" + path_ + "'";
      return false;
    }
    ownsLines_ = true;
  }
  if (options.speak) {
    if (!speech_.open(programName, error)) return false;
    speaking_ = true;
  }
  return true;
}

void AnnouncementOutput::say(std::string_view line) {
  if (speaking_) speech_.say(line);
  if (lines_ == nullptr || failed_) return;
  const bool written = std::fwrite(line.data(), 1, line.size(), lines_) == line.size() &&
                       std::fputc('\n', lines_) != EOF && std::fflush(lines_) == 0;
  if (!written) {
    failed_ = true;
    if (report_) report_(path_.empty() ? std::string("cannot write the description to standard output")
                                       : "cannot write describe file '" + path_ + "'");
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
  announcements_.setFaultReport(report);
  if (!announcements_.open(options_, program_.name, error)) {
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
  std::optional<Announcer> announcer;
  if (announcements_.isOpen()) {
    announcer.emplace(facts_, [this](std::string_view line) { announcements_.say(line); });
    host.setAnnouncer(&*announcer);
  }
  if (!options_.saveKeysFile.empty()) host.recordKeys(&runKeys_);
  host.typeAtStart(startKeys_);
  if (!run_.empty()) host.playRun(run_);
  pc::Pc machine(host, options_.drives);
  int status = pc::runProgram(machine, program_);
  host.recordKeys(nullptr);
  // What the program's last moments changed is said before it is gone.
  if (announcer) announcer->sayWaiting(machine.screen());
  const bool keysSaved = options_.saveKeysFile.empty() || saveKeys(machine.ticksElapsed());
  // The picture as the program left it: the recording's last frame, and
  // what the window keeps up after a failure.
  Band bands[kMostBands];
  host.takePicture(machine, bands);
  // A recording that cannot be finished says so as it fails, and is
  // removed rather than left torn.
  const bool recorded = !recorder_.isOpen() || recorder_.finish(machine.ticksElapsed());
  if ((!recorded || log_.failed() || announcements_.failed() || !keysSaved) && (status == pc::kExitNormal || status == pc::kExitScriptEnded)) {
    status = pc::kExitHostFault;
  }
  if (status == pc::kExitFileFailure && !machine.exitMessage().empty()) report(machine.exitMessage());
  host.programEnded(machine, status);
  status = host.statusAtEnd(status);
  StopSignals::wakeOnSignal(nullptr);
  host.setPictureWatcher(nullptr);
  host.setLog(nullptr);
  host.setAnnouncer(nullptr);
  // A stop signal decides the status, even when it came too late to
  // interrupt the program (the builder had already begun writing its file).
  if (const int signal = host.stopSignal(); signal != 0) status = pc::kExitBySignal + signal;
  return status;
}

bool Session::typeAtStart(const std::string& script, std::string& error) {
  return parseKeyScript(script, startKeys_, error);
}

bool Session::playRun(const std::string& script, std::string& error) {
  return parseKeyScript(script, run_, error);
}

bool Session::saveKeys(uint64_t endTick) {
  runKeys_.ended(endTick);
  if (runKeys_.unwritten() > 0) {
    report(std::to_string(runKeys_.unwritten()) + " keys typed have no key script token; '" + options_.saveKeysFile +
           "' leaves them out");
  }
  // Written beside its place and then put there whole, so that a file of
  // that name is either the old one or the whole new script.
  const std::string& path = options_.saveKeysFile;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  bool written = fd >= 0;
  const std::string& text = runKeys_.script();
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) written = false;
    else done += static_cast<size_t>(put);
  }
  if (fd >= 0) {
    if (::fchmod(fd, 0644) != 0 || ::close(fd) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
      written = false;
      ::unlink(temporary.c_str());
    }
  }
  if (!written) report("cannot write the run's keys to '" + path + "'");
  return written;
}

}  // namespace host
