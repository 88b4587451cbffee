#include "hosts/native/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "hosts/native/session_host.h"
#include "platform/pc.h"

namespace host {

namespace {

std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");
std::mutex hostMutex;
SessionHost* hostToWake = nullptr;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// How long the program has, after the first stop signal, to end by itself.
constexpr unsigned kSecondsToEnd = 1;

// True for the first stop signal only.
bool note(int signal) {
  int none = 0;
  return caughtSignal.compare_exchange_strong(none, signal);
}

// The last resort: the program did not reach a wait point in time.
void endNow(int) { ::_exit(pc::kExitBySignal + caughtSignal.load()); }

void noteInHandler(int signal) {
  if (note(signal)) ::alarm(kSecondsToEnd);
}

void takeSignals(sigset_t set) {
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    const bool first = note(signal);
    {
      std::lock_guard<std::mutex> lock(hostMutex);
      if (hostToWake != nullptr) hostToWake->wake();
    }
    if (first) {
      // The main thread may wait inside a system call that no signal
      // reaches (they are all blocked there): it has its second.
      std::this_thread::sleep_for(std::chrono::seconds(kSecondsToEnd));
      ::_exit(pc::kExitBySignal + caughtSignal.load());
    }
  }
}

}  // namespace

void StopSignals::catchThem() {
  struct sigaction last {};
  last.sa_handler = &endNow;
  sigemptyset(&last.sa_mask);
  sigaction(SIGALRM, &last, nullptr);
  struct sigaction action {};
  action.sa_handler = &noteInHandler;
  // No SA_RESTART: a system call that waits gives up with EINTR.
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

void StopSignals::takeOnAThread() {
  static std::once_flag started;
  std::call_once(started, [] {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A signal noted before the thread took over has its alarm set already.
    std::thread(takeSignals, set).detach();
  });
}

const std::atomic<int>& StopSignals::caught() { return caughtSignal; }

bool stopRequested() { return caughtSignal.load() != 0; }

void StopSignals::wakeOnSignal(SessionHost* host) {
  std::lock_guard<std::mutex> lock(hostMutex);
  hostToWake = host;
}

}  // namespace host
