#include "cli/signals.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vexa::cli {
namespace {

StopRequest stop;
// The first stop signal is kept; a second one (an impatient Ctrl-C) does not change the status.
volatile std::sig_atomic_t first_signal = 0;

extern "C" void on_stop_signal(int signal) {
  if (first_signal == 0) first_signal = signal;
  stop.raise();
}

}  // namespace

StopRequest& stop_request() {
  return stop;
}

#ifdef _WIN32
// Windows has no SIGHUP and delivers Ctrl-C and Ctrl-Break as console events, each on a thread
// of its own. Both raise the stop request and are then handled; closing the console window,
// logging off and shutting down raise it too but leave the default, which ends the process.
BOOL WINAPI on_console_event(DWORD event) {
  const int signal = event == CTRL_C_EVENT       ? SIGINT
                     : event == CTRL_BREAK_EVENT ? SIGBREAK
                                                 : SIGTERM;
  on_stop_signal(signal);
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

void install_stop_handlers() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
}
#else
void install_stop_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait cut short by the signal returns, and its loop reads the request.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);
}
#endif

int stop_signal() {
  return first_signal;
}

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef _WIN32
    case SIGBREAK:
      return "SIGBREAK";
#else
    case SIGHUP:
      return "SIGHUP";
#endif
    default:
      return "signal";
  }
}

}  // namespace vexa::cli
