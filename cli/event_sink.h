#pragma once
// How the command-line program shows display operations: JSON lines, plain lines, or live
// progress bars on a terminal.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "display/display_operations.h"

namespace vexa::cli {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void progress(unsigned board, unsigned value) = 0;
  virtual void label(unsigned board, std::string_view text) = 0;
  virtual void pane(unsigned pane, std::string_view text) = 0;
  virtual void message(std::string_view caption, std::string_view text, MessageIcon icon) = 0;
  // The closing line; `fields` is the JSON members after "event" (already encoded), and
  // `summary` the same for a person.
  virtual void result(std::string_view fields, std::string_view summary) = 0;
};

// A JSON string literal, quotes included.
std::string json_string(std::string_view text);

std::unique_ptr<EventSink> make_json_sink(std::FILE* out);
std::unique_ptr<EventSink> make_plain_sink(std::FILE* out);
std::unique_ptr<EventSink> make_terminal_sink(std::FILE* out);

}  // namespace vexa::cli
