#include <cstdio>
#include <string>

#include "cli/event_sink.h"

namespace vexa::cli {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + '"';
}

namespace {

// One object per line, flushed at once, so a reader sees each event as it happens.
class JsonSink final : public EventSink {
 public:
  explicit JsonSink(std::FILE* out) : out_(out) {}

  void progress(unsigned board, unsigned value) override {
    write("{\"event\":\"progress\",\"board\":" + std::to_string(board) +
          ",\"value\":" + std::to_string(value) + "}");
  }
  void label(unsigned board, std::string_view text) override {
    write("{\"event\":\"label\",\"board\":" + std::to_string(board) +
          ",\"text\":" + json_string(text) + "}");
  }
  void pane(unsigned pane, std::string_view text) override {
    write("{\"event\":\"pane\",\"pane\":" + std::to_string(pane) +
          ",\"text\":" + json_string(text) + "}");
  }
  void message(std::string_view caption, std::string_view text, MessageIcon icon) override {
    write("{\"event\":\"message\",\"caption\":" + json_string(caption) +
          ",\"text\":" + json_string(text) + ",\"icon\":" + json_string(icon_name(icon)) + "}");
  }
  void result(std::string_view fields, std::string_view) override {
    write("{\"event\":\"result\"," + std::string(fields) + "}");
  }

 private:
  void write(const std::string& line) {
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
  }
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<EventSink> make_json_sink(std::FILE* out) {
  return std::make_unique<JsonSink>(out);
}

}  // namespace vexa::cli
