/*
 * Raises one shared stop request on SIGINT once the handler is installed, and picks the standard
 * output sink, testing for JSON before the terminal.
 */
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "cli/cli_options.h"

namespace vexa::cli {
namespace {
StopRequest interrupt;
extern "C" void on_interrupt(int) {
  interrupt.raise();
}
}  // namespace

StopRequest& interrupt_request() {
  return interrupt;
}

void install_interrupt_handler() {
  // Zeroed flags leave out SA_RESTART, so a signal can end a blocking call with EINTR.
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

std::unique_ptr<EventSink> make_sink(const CommonOptions& options) {
  if (options.json) return make_json_sink(stdout);
  if (isatty(STDOUT_FILENO)) return make_terminal_sink(stdout);
  return make_plain_sink(stdout);
}

}  // namespace vexa::cli
