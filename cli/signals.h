#pragma once
// The signals that stop a command: SIGINT (Ctrl-C), SIGTERM (a service manager, kill) and
// SIGHUP (the terminal went away). Each raises the stop request; the command ends at its next
// check with its result, and the program exits 128 + the signal's number, as a shell reports a
// process ended by it.

#include <string_view>

#include "platform/stop_request.h"

namespace vexa::cli {

StopRequest& stop_request();
void install_stop_handlers();
// The signal that raised the stop request, 0 when none did.
int stop_signal();
std::string_view signal_name(int signal);

}  // namespace vexa::cli
