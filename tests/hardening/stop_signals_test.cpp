// The programs run headless from key scripts and stopped by a signal:
// SIGINT (Ctrl+C), SIGTERM and SIGHUP end them at their next wait point,
// as closing their window does (no file half written), with 128 + the
// signal's number; never by the signal's default action.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "fault_support.h"
#include "support/test_host.h"

namespace hardening {
namespace {

// The exit status, or -(signal) when the process died of a signal, or 0
// with a failure when it does not end in time.
int finish(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ADD_FAILURE() << "still running 10 s after the signal";
  return 0;
}

// Holds of a million ticks: minutes of virtual time to spend, long after
// the signal comes.
std::string longHolds() { return repeat("<tick 1000000>", 500); }

TEST(StopSignals, EndTheHeadlessProgramsAsClosingTheWindowDoes) {
  struct Case {
    const char* name;
    int signal;
  } const signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  const fs::path dir = testing_support::freshDirectory("stop-signals");
  // A route to run, and the old content of the route the builder sketches over.
  ASSERT_EQ(runBuilder(typicalRoadKeys("ROAD"), dir).exitStatus, 0);
  const std::string old = testing_support::readFile(dir / "ROAD.RR");
  ASSERT_FALSE(old.empty());
  struct Program {
    std::string path;
    std::string keys;
    const char* started;  // the log line after which the program runs the holds
  } const programs[] = {
      {TRAXEL_BUILDER, "<Space>ROAD<Enter>D<Right><Right>" + longHolds(), "mode 6"},
      {TRAXEL_RUNNER, "RROAD<Enter><F1>" + longHolds(), "tick hooked"},
  };
  for (const Program& program : programs) {
    for (const Case& c : signals) {
      SCOPED_TRACE(program.path + ", " + c.name);
      const fs::path script = dir / "keys.txt";
      const fs::path log = dir / "log.txt";
      writeFile(script, program.keys);
      fs::remove(log);
      const pid_t pid = startQuietly({program.path, "--keys", script, "--log", log}, dir);
      ASSERT_GT(pid, 0);
      bool started = false;
      for (int i = 0; i < 1000 && !started; ++i) {
        started = testing_support::readFile(log).find(program.started) != std::string::npos;
        if (!started) std::this_thread::sleep_for(10ms);
      }
      EXPECT_TRUE(started);
      std::this_thread::sleep_for(100ms);
      ::kill(pid, c.signal);
      EXPECT_EQ(finish(pid), pc::kExitBySignal + c.signal);
      const std::string logged = testing_support::readFile(log);
      EXPECT_NE(logged.find("signal " + std::to_string(c.signal) + "\nexit " +
                            std::to_string(pc::kExitBySignal + c.signal) + "\n"),
                std::string::npos)
          << logged;
      fs::remove(script);
      fs::remove(log);
      // No file half written: the old route whole, nothing beside it.
      EXPECT_EQ(entries(dir), std::vector<std::string>{"ROAD.RR"});
      EXPECT_EQ(testing_support::readFile(dir / "ROAD.RR"), old);
    }
  }
}

}  // namespace
}  // namespace hardening
