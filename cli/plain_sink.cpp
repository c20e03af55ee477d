#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "cli/event_sink.h"
#include "cli/text_layout.h"
#include "commands/check_text.h"
#include "display/dialog_texts.h"
#include "platform/log_sink.h"

namespace vexa::cli {
namespace {

// A progress line is shown each time a board's bar enters a new tenth; the last tenth is told by
// the board's label ("DONE!", an error code) that follows it.
constexpr unsigned progress_step = 10;

// The log file's lines start with the time they were written.
std::string stamped() {
  return log_timestamp() + " ";
}

// One line per state change: what a person reading a pipe or a log wants, not every operation.
class PlainSink final : public EventSink {
 public:
  // `stamp` gives each line its prefix: nothing on standard output, the time in the log file.
  PlainSink(std::FILE* out, std::FILE* err, std::function<std::string()> stamp)
      : out_(out), err_(err), stamp_(std::move(stamp)) {}

  void progress(unsigned board, unsigned value) override {
    std::optional<unsigned>& shown = tenth_shown_.at(board);
    const unsigned tenth = value / progress_step;
    // A bar set back (a new run) starts counting again from where it now stands.
    if (!shown || tenth < *shown) {
      shown = tenth;
      return;
    }
    if (tenth == *shown || value >= 100) return;
    shown = tenth;
    print(out_, caption(board) + ": " + std::to_string(value) + "%");
  }
  void label(unsigned board, std::string_view text) override {
    std::string& last = label_shown_.at(board);
    // An emptied label (the start of a run) is no state of the board.
    if (text.empty() || text == last) {
      last = text;
      return;
    }
    last = text;
    print(out_, caption(board) + ": " + std::string(text));
  }
  // The panes repeat what the labels say ("Programming CHANNEL 1 BOARD...") and the time.
  void pane(unsigned, std::string_view) override {}
  // A text of several lines keeps its later lines indented under the caption.
  void message(std::string_view caption_text, std::string_view text, MessageIcon) override {
    print(out_, commands::box_text(caption_text, text));
  }
  void check(const CheckLine& check) override { print(out_, commands::check_text(check)); }
  void reason(std::string_view text) override { print(out_, reason_line(text)); }
  void diagnostic(std::string_view line) override { print(err_, std::string(line)); }
  void usage_error(std::string_view text) override {
    print(err_, std::string(program_prefix) + std::string(text));
  }
  void result(const nlohmann::ordered_json&, std::string_view summary) override {
    if (!summary.empty()) print(out_, std::string(summary));
  }

 private:
  static std::string caption(unsigned board) {
    return std::string(texts::board_captions.at(board));
  }

  void print(std::FILE* stream, const std::string& line) {
    const std::string text = stamp_() + printable(line);
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
  }

  std::FILE* out_;
  std::FILE* err_;
  std::function<std::string()> stamp_;
  std::array<std::optional<unsigned>, board_count> tenth_shown_{};
  std::array<std::string, board_count> label_shown_{};
};

}  // namespace

std::string reason_line(std::string_view reason) {
  return "reason: " + std::string(reason);
}

std::unique_ptr<EventSink> make_plain_sink(std::FILE* out, std::FILE* err) {
  return std::make_unique<PlainSink>(out, err, [] { return std::string(); });
}

std::unique_ptr<EventSink> make_log_file_sink(std::FILE* log) {
  return std::make_unique<PlainSink>(log, log, stamped);
}

}  // namespace vexa::cli
