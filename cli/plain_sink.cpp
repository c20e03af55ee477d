#include <cstdio>
#include <string>

#include "cli/event_sink.h"
#include "display/control_ids.h"

namespace vexa::cli {
namespace {

void print(std::FILE* out, const std::string& line) {
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}

// A line per display operation, for logs and pipes.
class PlainSink final : public EventSink {
 public:
  explicit PlainSink(std::FILE* out) : out_(out) {}

  void progress(unsigned board, unsigned value) override {
    print(out_, std::string(board_rows.at(board).caption) + ": " + std::to_string(value) + "%");
  }
  void label(unsigned board, std::string_view text) override {
    print(out_, std::string(board_rows.at(board).caption) + ": " + std::string(text));
  }
  void pane(unsigned, std::string_view text) override { print(out_, std::string(text)); }
  void message(std::string_view caption, std::string_view text, MessageIcon) override {
    print(out_, std::string(caption) + ": " + std::string(text));
  }
  void result(std::string_view, std::string_view summary) override {
    print(out_, std::string(summary));
  }

 private:
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<EventSink> make_plain_sink(std::FILE* out) {
  return std::make_unique<PlainSink>(out);
}

}  // namespace vexa::cli
