/*
 * Takes the stop signals on one detached thread, which records the first and wakes the registered
 * host. The number is stored before the wake, so the woken host finds it set. The mutex is held
 * throughout the wake.
 */
#include "platform/hosts/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <thread>

#include "platform/hosts/session_host.h"

namespace host {

namespace {

std::atomic<int> caughtSignal{0};
std::mutex hostMutex;
SessionHost* hostToWake = nullptr;

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void takeSignals(sigset_t set) {
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    int none = 0;
    // Swaps only against 0: after SIGINT (2), a later SIGTERM (15) leaves the 2 in place.
    caughtSignal.compare_exchange_strong(none, signal);
    std::lock_guard<std::mutex> lock(hostMutex);
    if (hostToWake != nullptr) hostToWake->wake();
  }
}

}  // namespace

void StopSignals::start() {
  static std::once_flag started;
  std::call_once(started, [] {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(takeSignals, set).detach();
  });
}

const std::atomic<int>& StopSignals::caught() { return caughtSignal; }

void StopSignals::wakeOnSignal(SessionHost* host) {
  std::lock_guard<std::mutex> lock(hostMutex);
  hostToWake = host;
}

}  // namespace host
