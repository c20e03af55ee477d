#pragma once
// Where one run of a command writes: the sink for standard output (JSON lines, a live block on a
// terminal, plain lines otherwise), the --log file beside it, and the diagnostic lines, shown on
// standard error only when asked for. Every run ends through it with its result event.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cli/console_events.h"
#include "commands/preflight.h"

namespace vexa::cli {

namespace exit_status {
inline constexpr int ok = 0;
inline constexpr int failed = 1;
inline constexpr int usage = 2;
inline constexpr int signalled_base = 128;  // + the signal's number, as a shell reports it
}  // namespace exit_status

// The options every sub-command takes, before or after its name.
struct CommonOptions {
  bool json = false;
  bool verbose = false;
  std::string log_file;  // empty: no log file
};

// The pre-flight's warnings, as check lines; a failure is told by its box instead.
void show_warnings(const std::vector<commands::Check>& checks, EventSink& sink);

class CommandOutput {
 public:
  CommandOutput(std::string command, const CommonOptions& options);
  ~CommandOutput();
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;

  // Empty when the log file opened or none was asked for; otherwise why it did not open.
  const std::string& log_error() const { return log_error_; }

  ConsoleEvents& events() { return events_; }
  EventSink& sink() { return events_.sink(); }
  // Empty when nobody reads the diagnostic lines (neither -v nor --log): the link and the boot
  // server then build none, not even the line each datagram would have.
  LogSink diagnostics() { return diagnostics_read_ ? events_.diagnostics() : LogSink{}; }
  bool diagnostics_read() const { return diagnostics_read_; }

  // Refuses the command line: the reason in one line, then the result event. Returns the usage
  // status (or the stop signal's).
  int usage_error(std::string_view text);
  // The result event: "command", `fields`, "stopped" (and "signal" when one stopped the run)
  // and "exit". Returns the exit status: `status`, or 128 + the signal that stopped the run.
  int finish(nlohmann::ordered_json fields, std::string_view summary, int status);

 private:
  std::string command_;
  std::string log_error_;
  std::FILE* log_ = nullptr;  // outlives the events, whose sink writes into it
  bool diagnostics_read_ = false;
  ConsoleEvents events_;
};

}  // namespace vexa::cli
