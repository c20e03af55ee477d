#include "cli/signals.h"

#include <csignal>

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

void install_stop_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait cut short by the signal returns, and its loop reads the request.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);
}

int stop_signal() {
  return first_signal;
}

std::string_view signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal";
  }
}

}  // namespace vexa::cli
