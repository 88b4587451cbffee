#include "hosts/headless/headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "hosts/core/shown_text.h"
#include "hosts/headless/snapshot.h"
#include "hosts/native/session.h"
#include "hosts/native/stop_signals.h"

namespace host {

HeadlessHost::HeadlessHost(KeyScript script, std::FILE* errors) : script_(std::move(script)), errors_(errors) {}

void HeadlessHost::wait(pc::Pc& pc, pc::WaitFor what) {
  Band bands[kMostBands];
  observeWaitPoint(pc, bands, false);
  feed_.wait(pc, what, *this);
}

void HeadlessHost::say(const std::string& message) const {
  if (errors_ == nullptr) return;
  if (programName_.empty()) {
    std::fprintf(errors_, "%s\n", message.c_str());
  } else {
    std::fprintf(errors_, "%s: %s\n", programName_.c_str(), message.c_str());
  }
}

void HeadlessHost::snapshot(pc::Pc& pc, const ScriptItem& item) {
  const std::string path = snapshotFolder_.empty() ? item.name : snapshotFolder_ + "/" + item.name;
  std::string why;
  if (!writeSnapshot(pc.screen(), path, &why)) {
    std::string message = "cannot write snapshot '" + shownText(item.name) + "'";
    if (!why.empty()) message += ": " + why;
    say(message);
    pc.setExitMessage(message);
    pc.exit(pc::kExitHostFault);
  }
  logEvent("snap " + item.name);
}

void HeadlessHost::scriptRanOut(pc::Pc& pc) {
  say("key script ended");
  pc.setExitMessage("key script ended");
  pc.exit(pc::kExitScriptEnded);
}

bool readKeyScript(const std::string& path, KeyScript& script, std::string& error) {
  script = KeyScript();
  // Opened without waiting, and a FIFO or a socket refused before any read
  // waits on it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read key script '" + shownText(path) + "'";
    return false;
  }
  struct stat kind {};
  if (::fstat(fd, &kind) != 0 || S_ISFIFO(kind.st_mode) || S_ISSOCK(kind.st_mode)) {
    ::close(fd);
    error = "cannot read key script '" + shownText(path) + "': a FIFO or a socket, not a file";
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The text is parsed as it is read; only the items are held. They never
  // take more bytes than the text, so a file's length is room enough (a
  // pipe's or a device's items are held as they come). An endless script
  // (--keys /dev/zero) is too large to hold once it would take half the
  // machine's memory, before it starves the machine, limit or no limit.
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) script.limitHeldBytes(static_cast<size_t>(pages) / 2 * static_cast<size_t>(pageSize));
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    script.reserve(static_cast<size_t>(info.st_size));
  }
  KeyScriptParser parser(script);
  bool ok = true;
  char piece[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR && !stopRequested()) continue;
    if (got < 0) {
      // A folder, or a file or device that fails part way (or a terminal
      // read that a stop signal ended).
      error = "cannot read key script '" + shownText(path) + "'";
      ok = false;
      break;
    }
    if (got == 0) {
      ok = parser.finish();
      break;
    }
    if (!parser.feed(std::string_view(piece, static_cast<size_t>(got)))) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok && error.empty()) {
    error = parser.outOfMemory() ? "key script '" + shownText(path) + "' is too large to hold in memory"
                                 : shownText(path) + ": " + parser.error();
  }
  if (!ok) script = KeyScript();
  return ok;
}

int runHeadless(Session& session) {
  KeyScript script;
  std::string error;
  if (!readKeyScript(session.options().keysFile, script, error)) {
    session.report(error);
    return pc::kExitHostFault;
  }
  // Headless, only an option chooses the recording's monitor: a build's
  // recordings stay in the adapter's colours whatever a person keeps.
  if (!session.open(session.options().monitor.value_or(Monitor::adapter))) return pc::kExitHostFault;
  HeadlessHost headless(std::move(script), stderr);
  headless.setProgramName(session.program().name);
  return session.run(headless);
}

}  // namespace host
