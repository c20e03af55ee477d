#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "cli/event_sink.h"
#include "cli/text_layout.h"

namespace vexa::cli {
namespace {

using Json = nlohmann::ordered_json;

// One object per line, flushed at once, so a reader sees each event as it happens. Members keep
// the order they are written in; text that is no valid UTF-8 (a file name in another encoding)
// has its bad bytes replaced by U+FFFD, so every line is valid JSON.
class JsonSink final : public EventSink {
 public:
  JsonSink(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

  void progress(unsigned board, unsigned value) override {
    write({{"event", "progress"}, {"board", board}, {"value", value}});
  }
  void label(unsigned board, std::string_view text) override {
    write({{"event", "label"}, {"board", board}, {"text", text}});
  }
  void pane(unsigned pane, std::string_view text) override {
    write({{"event", "pane"}, {"pane", pane}, {"text", text}});
  }
  void message(std::string_view caption, std::string_view text, MessageIcon icon) override {
    write({{"event", "message"}, {"caption", caption}, {"text", text}, {"icon", icon_name(icon)}});
  }
  void check(const CheckLine& check) override {
    write({{"event", "check"},
           {"name", check.name},
           {"verdict", check.verdict},
           {"detail", check.detail},
           {"fix", check.fix.empty() ? Json(nullptr) : Json(check.fix)}});
  }
  void diagnostic(std::string_view line) override { text_line(printable(line)); }
  void usage_error(std::string_view text) override {
    text_line(std::string(program_prefix) + printable(text));
  }
  void result(const Json& fields, std::string_view) override {
    Json line = {{"event", "result"}};
    for (const auto& [key, value] : fields.items())
      line[key] = value;
    write(line);
  }

 private:
  void write(const Json& event) {
    const std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
  }
  void text_line(const std::string& line) {
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
  }

  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace

std::unique_ptr<EventSink> make_json_sink(std::FILE* out, std::FILE* err) {
  return std::make_unique<JsonSink>(out, err);
}

}  // namespace vexa::cli
