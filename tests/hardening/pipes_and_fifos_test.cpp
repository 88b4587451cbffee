// Pipes and FIFOs where the programs write, and a folder they cannot write:
// a pipe whose reader goes away is a write that fails (said in one line,
// the program goes on to its end, its work kept, exit 2), never SIGPIPE;
// a stop signal ends the program with 128 + its number even while a write
// waits on a pipe that nobody empties; a route folder that cannot be
// written is said.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "fault_support.h"
#include "support/test_host.h"

namespace hardening {
namespace {

// The pipe's room, made small so that a short run fills it.
constexpr int kPipeRoom = 4096;

// The reading end of a FIFO, which reads nothing: open without waiting for
// a writer, kept from the programs the test starts, its room made small.
class SilentReader {
 public:
  explicit SilentReader(const fs::path& fifo) {
    ::mkfifo(fifo.c_str(), 0666);
    fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) ::fcntl(fd_, F_SETPIPE_SZ, kPipeRoom);
  }
  ~SilentReader() { close(); }
  SilentReader(const SilentReader&) = delete;
  SilentReader& operator=(const SilentReader&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The bytes written and not read.
  int waiting() const {
    int bytes = 0;
    return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &bytes) == 0 ? bytes : 0;
  }
  // Waits until the writer has put something in the pipe (false when it
  // does not within the deadline, a hang that fails the test).
  bool waitForBytes(int least) const {
    for (int i = 0; i < 3000; ++i) {
      if (waiting() >= least) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

std::string demoRoute(const char* name) {
  return testing_support::readFile(fs::path(TRAXEL_DEMO_ROUTES_DIR) / (std::string(name) + ".RR"));
}

// A sketch whose cursor moves hundreds of times, a tick apart, before the
// typical road is drawn: many frames for a recording, far more than the
// pipe's room.
std::string busyBuilderKeys() {
  return "<Space>ROAD<Enter>" + repeat("<Right><tick 2><Left><tick 2>", 300) + "D" + repeat("<Right>", 19) +
         ":<Right><Right>1:";
}
// The runner with trains going on the demo route MAINLINE.
const char kBusyRunnerKeys[] = "RMAINLINE<Enter><F1><F1><F3><F3><F5><tick 3000><Esc>Q";

struct PipeCase {
  const char* name;
  bool builder;
  const char* option;
  const char* message;
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class ReaderGone : public testing::TestWithParam<PipeCase> {};

TEST_P(ReaderGone, TheWriteFailsInOneLineAndTheWorkIsKept) {
  const PipeCase& c = GetParam();
  const fs::path dir = openDirectory(std::string("reader-gone-") + c.name);
  const fs::path fifo = dir / "pipe";
  SilentReader reader(fifo);
  ASSERT_TRUE(reader.ok());
  writeFile(dir / "keys", c.builder ? busyBuilderKeys() : std::string(kBusyRunnerKeys));
  if (!c.builder) writeFile(dir / "MAINLINE.RR", demoRoute("MAINLINE"));
  const std::vector<std::string> argv = {c.builder ? kBuilderProgram : kRunnerProgram, "--keys", "keys", c.option,
                                         "pipe"};
  auto run = std::async(std::launch::async, [&] { return runProcess(argv, dir, {}, {}, 60s); });
  // The program writes more than the pipe holds: once it has begun, the
  // reader goes, and a write after that finds no reader.
  EXPECT_TRUE(reader.waitForBytes(1));
  reader.close();
  const ProcessRun result = run.get();
  ASSERT_TRUE(result.finished) << "the program hung";
  EXPECT_EQ(result.signal, 0) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exitStatus, pc::kExitHostFault) << result.errors;
  const std::vector<std::string> lines = textLines(result.errors);
  ASSERT_EQ(lines.size(), 1u) << result.errors;
  EXPECT_EQ(lines[0], std::string(c.builder ? "builder: " : "runner: ") + c.message);
  if (c.builder) {
    // The layout saved all the same.
    const std::string route = testing_support::readFile(dir / "ROAD.RR");
    EXPECT_FALSE(route.empty());
    EXPECT_EQ(route.size() % 28, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, ReaderGone,
                         testing::Values(PipeCase{"BuilderRecording", true, "--record", "cannot write recording 'pipe'"},
                                         PipeCase{"RunnerRecording", false, "--record", "cannot write recording 'pipe'"}),
                         [](const testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

// The exit status, or -(signal) when the process died of one; -1000 with
// a failure when it has not ended within the deadline.
int ending(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ADD_FAILURE() << "still running 10 s after the signal";
  return -1000;
}

// True once the process waits inside a write to a full pipe, as the
// kernel names where it sleeps (where the kernel does not say, once the
// pipe is mostly full).
bool waitsInAPipeWrite(pid_t pid, const SilentReader& reader) {
  const fs::path wchan = "/proc/" + std::to_string(pid) + "/wchan";
  for (int i = 0; i < 3000; ++i) {
    const std::string where = testing_support::readFile(wchan);
    if (where == "pipe_write") return true;
    if ((where.empty() || where == "0") && reader.waiting() >= kPipeRoom / 2) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(StopSignalsInASystemCall, EndTheProgramWhileAWriteWaitsOnAFullPipe) {
  struct Case {
    const char* name;
    int signal;
  } const signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  const fs::path dir = openDirectory("stop-in-a-write");
  writeFile(dir / "MAINLINE.RR", demoRoute("MAINLINE"));
  // Minutes of trains running: far more frames than the pipe holds.
  writeFile(dir / "keys", "RMAINLINE<Enter><F1><F1><F3><F3><F5>" + repeat("<tick 1000000>", 50) + "<Esc>Q");
  for (const Case& c : signals) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "pipe");
    SilentReader reader(dir / "pipe");
    ASSERT_TRUE(reader.ok());
    const pid_t pid = startQuietly({kRunnerProgram, "--keys", "keys", "--record", "pipe"}, dir);
    ASSERT_GT(pid, 0);
    // The pipe full: the program waits inside its write.
    EXPECT_TRUE(waitsInAPipeWrite(pid, reader)) << "the pipe never filled: " << reader.waiting() << " bytes";
    ::kill(pid, c.signal);
    EXPECT_EQ(ending(pid), pc::kExitBySignal + c.signal);
  }
}

// A route folder that is there but cannot be written: the runner starts,
// and says in one line that no demo route can be put there.
TEST(HomeFolder, OneThatCannotBeWrittenIsSaid) {
  const fs::path dir = openDirectory("home-read-only");
  const fs::path data = dir / "data";
  fs::create_directories(data / "traxel");
  writeFile(dir / "keys", "Q");
  const ProcessRun run = runProcess(
      {kRunnerProgram, "--home", "--keys", (dir / "keys").string()}, dir,
      [&] { return mountSmallDisk(data / "traxel", 64, true, [] {}); }, {"XDG_DATA_HOME=" + data.string()});
  if (run.skipped) GTEST_SKIP() << run.message;
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  const std::vector<std::string> lines = textLines(run.errors);
  ASSERT_EQ(lines.size(), 1u) << run.errors;
  EXPECT_EQ(lines[0].rfind("runner: the route folder '" + (data / "traxel").string() + "' cannot be written", 0), 0u)
      << lines[0];
}

}  // namespace
}  // namespace hardening
