#pragma once
// How the command-line program shows what a command does: JSON lines, plain lines, or a live
// block of progress bars on a terminal; and the log file beside any of them.

#include <nlohmann/json_fwd.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "commands/check_text.h"
#include "display/command_events.h"

namespace vexa::cli {

// One check of the pre-flight or the network doctor, as it is shown (laid out by
// commands/check_text.h, as the dialogs lay it out).
using commands::CheckLine;

class EventSink {
 public:
  virtual ~EventSink() = default;
  // What the display shows: a board's bar and status label, a pane, a box.
  virtual void progress(unsigned board, unsigned value) = 0;
  virtual void label(unsigned board, std::string_view text) = 0;
  virtual void pane(unsigned pane, std::string_view text) = 0;
  virtual void message(std::string_view caption, std::string_view text, MessageIcon icon) = 0;
  virtual void check(const CheckLine& check) = 0;
  // A diagnostic line of the link, the boot server or the reset broadcast, without its line
  // feed. Standard output may carry JSON, so these never go there.
  virtual void diagnostic(std::string_view line) = 0;
  // A line for the --log file only: what the screen shows in a way of its own (the fleet's
  // lines per unit).
  virtual void log_line(std::string_view line) { static_cast<void>(line); }
  // One observed cause of a failure, after the boxes ("no BOOTP request came from MAC ..."). The
  // JSON result carries the reasons itself, so its sink shows nothing here.
  virtual void reason(std::string_view text) { static_cast<void>(text); }
  // Why the command line was refused, in one line.
  virtual void usage_error(std::string_view text) = 0;
  // The closing event: `fields` are its members after "event", `summary` the same for a person.
  virtual void result(const nlohmann::ordered_json& fields, std::string_view summary) = 0;
};

// Every event as one JSON object on a line of `out`, flushed at once; diagnostics and the usage
// error as text on `err`.
std::unique_ptr<EventSink> make_json_sink(std::FILE* out, std::FILE* err);
// For pipes and logs: a line per board state change, a progress line per board per tenth at
// most, message boxes as "CAPTION: text", the result. Diagnostics and the usage error on `err`.
std::unique_ptr<EventSink> make_plain_sink(std::FILE* out, std::FILE* err);
// The plain lines, diagnostics included, each behind a local timestamp: the --log file.
std::unique_ptr<EventSink> make_log_file_sink(std::FILE* log);
// A live block of the five boards and the two panes, as wide as the terminal on `terminal_fd`
// (read again at each redraw), with messages and diagnostics printed above it.
std::unique_ptr<EventSink> make_terminal_sink(std::FILE* out, std::FILE* err, int terminal_fd);

// A reason as a person reads it: "reason: " and the reason.
std::string reason_line(std::string_view reason);

// The prefix of every line the program writes on standard error.
inline constexpr std::string_view program_prefix = "vexa-update-cli: ";

}  // namespace vexa::cli
