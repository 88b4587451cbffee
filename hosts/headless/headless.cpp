#include "hosts/headless/headless.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "hosts/native/session.h"
#include "hosts/headless/snapshot.h"

namespace host {

HeadlessHost::HeadlessHost(KeyScript script, std::FILE* errors) : script_(std::move(script)), errors_(errors) {}

void HeadlessHost::wait(pc::Pc& pc, pc::WaitFor what) {
  Band bands[kMostBands];
  observeWaitPoint(pc, bands, false);
  feed_.wait(pc, what, *this);
}

void HeadlessHost::snapshot(pc::Pc& pc, const ScriptItem& item) {
  const std::string path = snapshotFolder_.empty() ? item.name : snapshotFolder_ + "/" + item.name;
  if (!writeSnapshot(pc.screen(), path)) {
    const std::string message = "cannot write snapshot '" + item.name + "'";
    if (errors_ != nullptr) std::fprintf(errors_, "%s\n", message.c_str());
    pc.setExitMessage(message);
    pc.exit(pc::kExitHostFault);
  }
  logEvent("snap " + item.name);
}

void HeadlessHost::scriptRanOut(pc::Pc& pc) {
  if (errors_ != nullptr) std::fprintf(errors_, "key script ended\n");
  pc.setExitMessage("key script ended");
  pc.exit(pc::kExitScriptEnded);
}

bool readKeyScript(const std::string& path, KeyScript& script, std::string& error) {
  script = KeyScript();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read key script '" + path + "'";
    return false;
  }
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
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A folder, or a file or device that fails part way.
      error = "cannot read key script '" + path + "'";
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
    error = parser.outOfMemory() ? "key script '" + path + "' is too large to hold in memory"
                                 : path + ": " + parser.error();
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
  return session.run(headless);
}

}  // namespace host
