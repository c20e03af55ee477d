#include "platform/stop_signals.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#else
#include <pthread.h>
#endif

namespace vexa {

#ifdef _WIN32
namespace {

std::mutex stop_mutex;
std::condition_variable stop_arrived;
int stop_signal = 0;

// Runs on a thread of the console's; the waiting thread ends the program. For the console's
// closing, the process ends when the handler returns, so it waits for no one.
BOOL WINAPI on_console_event(DWORD event) {
  {
    const std::lock_guard lock(stop_mutex);
    if (stop_signal == 0) {
      stop_signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM;
    }
  }
  stop_arrived.notify_all();
  return TRUE;
}

}  // namespace

void block_stop_signals() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

int wait_for_stop_signal() {
  std::unique_lock lock(stop_mutex);
  stop_arrived.wait(lock, [] { return stop_signal != 0; });
  return stop_signal;
}

#else

namespace {
sigset_t stop_set() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}
}  // namespace

void block_stop_signals() {
  const sigset_t signals = stop_set();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int wait_for_stop_signal() {
  const sigset_t signals = stop_set();
  int signal = 0;
  sigwait(&signals, &signal);
  return signal;
}

#endif

}  // namespace vexa
