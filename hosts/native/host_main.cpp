#include "hosts/native/host_main.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "hosts/headless/headless.h"
#include "hosts/native/home.h"
#include "hosts/native/open_link.h"
#include "hosts/native/options.h"
#include "hosts/native/session.h"
#include "hosts/native/start_failure.h"
#include "hosts/native/stop_signals.h"
#include "hosts/window/window.h"

namespace host {

namespace {

// --home: the user's route folder, made and given the demo routes, becomes
// the current drive and every drive letter the options left unmapped, so
// that a drive key in the runner's catalogue shows the same files.
bool useHomeRouteFolder(const char* argv0, const pc::Program& program, HostOptions& options, std::string& fault) {
  const std::string folder = homeRouteFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder.empty()) {
    fault = "--home needs HOME (or XDG_DATA_HOME) set to an absolute path";
    return false;
  }
  std::string warning;
  if (!prepareHomeRouteFolder(folder, demoRouteFolder(executablePath(argv0)), fault, warning)) return false;
  if (!warning.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, warning.c_str());
    if (options.keysFile.empty()) showStartMessage(program.title, warning, StartMessage::warning);
  }
  for (size_t drive = 0; drive < options.drives.directory.size(); ++drive) {
    if ((options.drivesGiven & (1u << drive)) == 0) options.drives.directory[drive] = folder;
  }
  return true;
}

// The person's answer on the terminal to a clash of names; without a
// terminal (a menu entry) both files are kept.
ClashAnswer askOnTerminal(const std::string& question) {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDERR_FILENO) == 0) return ClashAnswer::keepBoth;
  std::fprintf(stderr, "%s\n[r] replace it, [k] keep both, [n] store nothing: ", question.c_str());
  std::fflush(stderr);
  char line[64] = "";
  if (std::fgets(line, sizeof line, stdin) == nullptr) return ClashAnswer::storeNothing;
  switch (line[0]) {
    case 'r': case 'R': return ClashAnswer::replace;
    case 'k': case 'K': return ClashAnswer::keepBoth;
    default: return ClashAnswer::storeNothing;
  }
}

// A replay link's run, kept beside its route as BASE.keys (BASE the route's
// name as stored, or the link's when nothing was stored): the key script
// that `--keys BASE.keys` plays back headless. A different file of that name
// is kept, and the run then is not; false when it cannot be written.
bool storeRun(const pc::Program& program, const std::string& folder, const SharedRoute& route,
              const StoredRoute& stored) {
  const std::string& routeName = stored.name.empty() ? route.name : stored.name;
  SharedRoute run;
  run.name = routeName.substr(0, routeName.rfind('.')) + ".keys";
  run.data.assign(route.run.begin(), route.run.end());
  StoredRoute kept;
  std::string error;
  const auto keepOld = [](const std::string&) { return ClashAnswer::storeNothing; };
  if (!storeSharedRoute(folder, run, keepOld, kept, error)) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return false;
  }
  if (kept.name.empty()) {
    std::fprintf(stderr, "%s: a different %s is already in %s; the run is not kept\n", program.name, run.name.c_str(),
                 folder.c_str());
  } else if (kept.written) {
    std::fprintf(stderr, "%s: the run is kept as %s\n", program.name, kept.name.c_str());
  }
  return true;
}

// A folder of its own for a run to play in: the link's route file alone,
// under the name the run loads it by, so that a different file of that
// name in the route folder never stands in for it. Removed when it ends.
class RunFolder {
 public:
  RunFolder() = default;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    if (path_.empty()) return;
    ::unlink((path_ + "/" + file_).c_str());
    ::rmdir(path_.c_str());
  }
  bool make(const SharedRoute& route, std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/traxel-run.XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) {
      error = "cannot make a folder for the run";
      return false;
    }
    path_ = path;
    file_ = route.name;
    StoredRoute stored;
    return storeSharedRoute(path_, route, nullptr, stored, error);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string file_;
};

// --open LINK: the link read as the page reads it and its route file
// stored on the current drive; the keys that load it, for the window.
// False when the program is not to start (said why; status set).
bool openLink(const pc::Program& program, const HostOptions& options, const SharedRoutes* shared, std::string& keys,
              SharedRoute& route, int& status) {
  status = pc::kExitHostFault;
  if (shared == nullptr) {
    std::fprintf(stderr, "%s: --open is not offered by this program\n", program.name);
    return false;
  }
  std::string why;
  if (!readShareLink(options.openLink, shared->rules, route, why)) {
    const std::string said = "The link cannot be opened: " + why + ". Nothing has been stored.";
    std::fprintf(stderr, "%s: %s\n", program.name, said.c_str());
    // A link the desktop handed over (the menu's runner) has no terminal.
    if (options.keysFile.empty()) showStartMessage(program.title, said, StartMessage::failure);
    return false;
  }
  const std::string folder = options.drives.directory[0].empty() ? "." : options.drives.directory[0];
  StoredRoute stored;
  std::string error;
  const auto ask = [&](const std::string& question) {
    return options.yes ? ClashAnswer::replace : askOnTerminal(question);
  };
  if (!storeSharedRoute(folder, route, ask, stored, error)) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return false;
  }
  std::fprintf(stderr, "%s: %s\n", program.name, stored.said.c_str());
  status = pc::kExitNormal;
  if (!route.run.empty() && !storeRun(program, folder, route, stored)) status = pc::kExitHostFault;
  if (shared->keysToLoad == nullptr) return false;
  // A run is played whether or not its route was kept.
  if (!route.run.empty()) return options.keysFile.empty();
  if (stored.name.empty()) return false;
  if (options.keysFile.empty()) keys = shared->keysToLoad(std::string_view(stored.name).substr(0, stored.name.rfind('.')));
  return true;
}

int runHost(int argc, const char* const* argv, const pc::Program& program, const SharedRoutes* shared,
            TraxelWindowInterfaceOf windowModule, FactsOf facts, RouteNameOf routeName) {
  // From the start: a stop signal while the options' files are opened or
  // the home folder is made ends the program too, never half way.
  StopSignals::catchThem();
  HostOptions options;
  std::string fault;
  if (!parseHostOptions(argc, argv, options, fault)) {
    std::fprintf(stderr, "%s: %s\n", program.name, fault.c_str());
    if (options.keysFile.empty()) showStartMessage(program.title, fault, StartMessage::failure);
    return pc::kExitHostFault;
  }
  if (options.help) {
    std::fputs(usageText(program).c_str(), stdout);
    return pc::kExitNormal;
  }
  if (options.version) {
    std::printf("%s %s\n", program.name, TRAXEL_VERSION);
    return pc::kExitNormal;
  }
  if (options.home && !useHomeRouteFolder(argv[0], program, options, fault)) {
    std::fprintf(stderr, "%s: %s\n", program.name, fault.c_str());
    if (options.keysFile.empty()) showStartMessage(program.title, fault, StartMessage::failure);
    return pc::kExitHostFault;
  }
  std::string keysToLoad;
  SharedRoute opened;
  RunFolder runFolder;
  if (!options.openLink.empty()) {
    int status = 0;
    if (!openLink(program, options, shared, keysToLoad, opened, status)) return status;
    if (!opened.run.empty()) {
      if (!runFolder.make(opened, fault)) {
        std::fprintf(stderr, "%s: %s\n", program.name, fault.c_str());
        return pc::kExitHostFault;
      }
      options.drives.directory.fill(runFolder.path());
    }
  }
  Session session(options, program);
  session.setFacts(facts);
  if (!opened.run.empty()) {
    if (!session.playRun(opened.run, fault)) {
      session.report(fault);
      return pc::kExitHostFault;
    }
  } else if (!keysToLoad.empty() && !session.typeAtStart(keysToLoad, fault)) {
    session.report(fault);
    return pc::kExitHostFault;
  }
  session.setRouteName(routeName);
  if (!options.keysFile.empty()) return runHeadless(session);
  // Before the window's libraries start threads of their own, so that they
  // leave the stop signals to the one thread that takes them.
  StopSignals::takeOnAThread();
  return runWindow(session, windowModule);
}

}  // namespace

int hostMain(int argc, const char* const* argv, const pc::Program& program, TraxelWindowInterfaceOf windowModule,
             FactsOf facts, RouteNameOf routeName) {
  return hostMain(argc, argv, program, SharedRoutes{}, windowModule, facts, routeName);
}

int hostMain(int argc, const char* const* argv, const pc::Program& program, const SharedRoutes& shared,
             TraxelWindowInterfaceOf windowModule, FactsOf facts, RouteNameOf routeName) {
  const SharedRoutes* offered = shared.rules.check != nullptr ? &shared : nullptr;
  // A file-size limit (ulimit -f) shows as a write that fails (EFBIG),
  // which the file services report as a full disk, and the log and the
  // recording as a file that cannot be written, instead of a signal that
  // ends the program with a file half made.
  std::signal(SIGXFSZ, SIG_IGN);
  // A pipe whose reader has gone (--log, --record) is a write that fails,
  // said as a full disk's is, instead of a signal that ends the program
  // with its work lost.
  std::signal(SIGPIPE, SIG_IGN);
  // Nothing the host's limits cause ends the program by an exception.
  int status = pc::kExitHostFault;
  try {
    status = runHost(argc, argv, program, offered, windowModule, facts, routeName);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program.name);
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "%s: %s\n", program.name, fault.what());
  }
  // A stop signal decides the status wherever it came, even where it made
  // a call that waited give up.
  if (const int signal = StopSignals::caught().load(); signal != 0) status = pc::kExitBySignal + signal;
  return status;
}

}  // namespace host
