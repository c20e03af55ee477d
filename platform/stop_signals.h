#pragma once
// A program whose work runs on other threads waits here for the operator's stop: SIGINT or
// SIGTERM on Linux; Ctrl-C, Ctrl-Break or the console's closing on Windows, which has no such
// signals for a console program.

namespace vexa {

// Call before starting any thread: on Linux the stop signals are blocked in every thread, so
// that wait_for_stop_signal() alone takes them; on Windows a console handler is installed.
void block_stop_signals();
// Blocks until a stop arrives; returns its signal number (SIGINT, SIGTERM, SIGBREAK).
int wait_for_stop_signal();

}  // namespace vexa
