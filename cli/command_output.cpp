/*
 * Opens the optional log, builds a sink that copies events to the screen and to that log, and
 * closes a run with one result event and its exit status. The constructor wires the two
 * destinations together, and events then reach both through the one sink. A refused command line
 * takes the same way out as a finished run: usage_error() ends in finish(), where a stop signal
 * overrides the status the caller passed.
 */
#include "cli/command_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "cli/signals.h"
#include "cli/terminal_width.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;

// Null means either that no log was asked for or that the open failed; only the second writes
// `error`, so a caller tells them apart by that string.
std::FILE* open_log(const std::string& path, std::string& error) {
  if (path.empty()) return nullptr;
  // Appended to, so that the log of a production line keeps every run.
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    error = "--log " + path + ": cannot be written: " + std::generic_category().message(errno);
  }
  return file;
}

// The events go to the screen's sink and to the log file's; diagnostics reach the screen only
// with --verbose, and the log file always.
class FanOutSink final : public EventSink {
 public:
  FanOutSink(std::unique_ptr<EventSink> screen, std::unique_ptr<EventSink> log, bool verbose)
      : screen_(std::move(screen)), log_(std::move(log)), verbose_(verbose) {}

  void progress(unsigned board, unsigned value) override {
    each([&](EventSink& sink) { sink.progress(board, value); });
  }
  void label(unsigned board, std::string_view text) override {
    each([&](EventSink& sink) { sink.label(board, text); });
  }
  void pane(unsigned pane, std::string_view text) override {
    each([&](EventSink& sink) { sink.pane(pane, text); });
  }
  void message(std::string_view caption, std::string_view text, MessageIcon icon) override {
    each([&](EventSink& sink) { sink.message(caption, text, icon); });
  }
  void check(const CheckLine& check) override {
    each([&](EventSink& sink) { sink.check(check); });
  }
  void reason(std::string_view text) override {
    each([&](EventSink& sink) { sink.reason(text); });
  }
  void diagnostic(std::string_view line) override {
    if (verbose_) screen_->diagnostic(line);
    if (log_) log_->diagnostic(line);
  }
  // Goes in through the log sink's diagnostic(), whatever verbose_ says, and is dropped when there
  // is no log.
  void log_line(std::string_view line) override {
    if (log_) log_->diagnostic(line);
  }
  void usage_error(std::string_view text) override {
    each([&](EventSink& sink) { sink.usage_error(text); });
  }
  void result(const Json& fields, std::string_view summary) override {
    each([&](EventSink& sink) { sink.result(fields, summary); });
  }

 private:
  // The screen sink must exist, as it is used unchecked; the log sink may be null.
  template <typename Event>
  void each(const Event& event) {
    event(*screen_);
    if (log_) event(*log_);
  }

  std::unique_ptr<EventSink> screen_;
  std::unique_ptr<EventSink> log_;
  bool verbose_;
};

std::unique_ptr<EventSink> screen_sink(const CommonOptions& options) {
  if (options.json) return make_json_sink(stdout, stderr);
  if (stdout_takes_drawing()) {
    return make_terminal_sink(stdout, stderr, STDOUT_FILENO);
  }
  return make_plain_sink(stdout, stderr);
}

}  // namespace

void show_warnings(const std::vector<commands::Check>& checks, EventSink& sink) {
  for (const commands::Check& found : checks) {
    if (found.verdict != commands::Verdict::warn) continue;
    sink.check({found.name, commands::verdict_name(found.verdict), found.detail, found.fix});
  }
}

// Members are initialised in the order the class declares them: log_error_ must exist before
// open_log() writes into it, and log_ must be set before diagnostics_read_ and events_ look at it.
CommandOutput::CommandOutput(std::string command, const CommonOptions& options)
    : command_(std::move(command)),
      log_(open_log(options.log_file, log_error_)),
      diagnostics_read_(options.verbose || log_ != nullptr),
      events_(std::make_unique<FanOutSink>(
          screen_sink(options), log_ ? make_log_file_sink(log_) : nullptr, options.verbose)) {}

CommandOutput::~CommandOutput() {
  if (log_ != nullptr) std::fclose(log_);
}

int CommandOutput::usage_error(std::string_view text) {
  sink().usage_error(text);
  // The one line above is the whole message for a person; the event carries it for a program.
  return finish({{"ok", false}, {"error", text}}, "", exit_status::usage);
}

int CommandOutput::finish(Json fields, std::string_view summary, int status) {
  Json event = {{"command", command_}};
  for (auto& [key, value] : fields.items())
    event[key] = std::move(value);
  const int signal = stop_signal();
  std::string said(summary);
  if (signal != 0) {
    // With SIGINT, number 2, a status of 0 becomes 128 + 2 = 130. An empty summary stays empty, so
    // a refused command line gets no suffix.
    status = exit_status::signalled_base + signal;
    if (!said.empty()) said += " (stopped by " + std::string(signal_name(signal)) + ")";
  }
  // A caller's own "stopped" survives only while no signal came; a signal forces it to true.
  if (!event.contains("stopped") || signal != 0) event["stopped"] = signal != 0;
  if (signal != 0) event["signal"] = signal_name(signal);
  event["exit"] = status;
  sink().result(event, said);
  return status;
}

}  // namespace vexa::cli
