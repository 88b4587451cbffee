#include "hosts/native/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <thread>

#include "hosts/native/session_host.h"

namespace host {

namespace {

std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");
std::mutex hostMutex;
SessionHost* hostToWake = nullptr;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void note(int signal) {
  int none = 0;
  caughtSignal.compare_exchange_strong(none, signal);
}

void takeSignals(sigset_t set) {
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    note(signal);
    std::lock_guard<std::mutex> lock(hostMutex);
    if (hostToWake != nullptr) hostToWake->wake();
  }
}

}  // namespace

void StopSignals::catchThem() {
  struct sigaction action {};
  action.sa_handler = &note;
  // The program's file calls go on as if nothing came; the next wait point
  // ends it.
  action.sa_flags = SA_RESTART;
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
    std::thread(takeSignals, set).detach();
  });
}

const std::atomic<int>& StopSignals::caught() { return caughtSignal; }

void StopSignals::wakeOnSignal(SessionHost* host) {
  std::lock_guard<std::mutex> lock(hostMutex);
  hostToWake = host;
}

}  // namespace host
