/*
 * Runs the JSON event sink against in-memory streams and compares the exact text it writes.
 * Captured supplies the two streams, and reading either text closes both, so a test makes all its
 * sink calls before it looks at the output. One test passes single strings through the message
 * event to pin escaping and the replacement of invalid UTF-8; the other sends a series of events
 * and checks their order, their layout and the stream each goes to.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/event_sink.h"

namespace vexa::cli {
namespace {

// What a sink wrote on its two streams.
class Captured {
 public:
  Captured()
      : out_(open_memstream(&out_text_, &out_size_)),
        err_(open_memstream(&err_text_, &err_size_)) {}
  ~Captured() {
    // Closing comes before freeing because fclose still flushes into these buffers; afterwards
    // they are the caller's to free.
    close();
    std::free(out_text_);
    std::free(err_text_);
  }
  std::FILE* out() { return out_; }
  std::FILE* err() { return err_; }
  std::string out_text() {
    // The buffer pointer and size are dependable only after a flush or close.
    close();
    return {out_text_, out_size_};
  }
  std::string err_text() {
    close();
    return {err_text_, err_size_};
  }

 private:
  void close() {
    // The null checks and the reset below let this run repeatedly, as when both texts are read and
    // the destructor follows; closing a stream twice is undefined.
    if (out_ != nullptr) std::fclose(out_);
    if (err_ != nullptr) std::fclose(err_);
    out_ = err_ = nullptr;
  }
  // Declared before the streams so that these initialisers run first; in the other order they
  // would overwrite what open_memstream had stored through the addresses it was given.
  char* out_text_ = nullptr;
  std::size_t out_size_ = 0;
  char* err_text_ = nullptr;
  std::size_t err_size_ = 0;
  std::FILE* out_;
  std::FILE* err_;
};

TEST(JsonSink, EncodesTextAsJsonRequiresAndReplacesWhatIsNoUtf8) {
  struct Case {
    const char* what;
    std::string text;
    std::string encoded;  // the "text" member as written
  };
  // Invalid bytes become U+FFFD, which is EF BF BD in UTF-8. The truncated pair E2 82 yields one
  // replacement, not one per byte.
  const Case cases[] = {
      {"plain", "Device Found", "\"Device Found\""},
      {"line feed", "Check host IP Address!\n", "\"Check host IP Address!\\n\""},
      {"quote, backslash, tab", "a\"b\\c\td", "\"a\\\"b\\\\c\\td\""},
      {"control byte", std::string("\x01", 1), "\"\\u0001\""},
      {"valid UTF-8 kept as it is",
       "Gr\xC3\xBC\xC3\x9F"
       "e.bin",
       "\"Gr\xC3\xBC\xC3\x9F"
       "e.bin\""},
      {"a Latin-1 file name", "VEXAmain\xFF.bin", "\"VEXAmain\xEF\xBF\xBD.bin\""},
      {"a lone continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"a sequence cut short at the end", "VEXAmain\xE2\x82", "\"VEXAmain\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Captured captured;
    // The sink is a temporary, destroyed at the end of this statement, before out_text() closes
    // its stream.
    make_json_sink(captured.out(), captured.err())->message("Error", c.text, MessageIcon::error);
    const std::string line = captured.out_text();
    EXPECT_EQ(line, "{\"event\":\"message\",\"caption\":\"Error\",\"text\":" + c.encoded +
                        ",\"icon\":\"error\"}\n");
    // Whatever the text held, the line reads back as JSON.
    EXPECT_TRUE(nlohmann::json::accept(line));
  }
}

TEST(JsonSink, WritesOneObjectPerDisplayOperation) {
  Captured captured;
  {
    auto sink = make_json_sink(captured.out(), captured.err());
    sink->progress(0, 50);
    sink->label(0, "DONE!");
    sink->pane(1, "TTD 000.120 sec");
    sink->message("Program", "Code Download Successful", MessageIcon::information);
    sink->check({"link", "fail", "vx0 is down", "sudo ip link set vx0 up"});
    // An empty fix is expected as null, not as an empty string.
    sink->check({"firewall", "ok", "no rule drops the boot's ports", ""});
    sink->diagnostic("Bytes received: 2");
    sink->result({{"command", "connect"}, {"found", true}}, "connect: device found");
  }
  // Standard output carries nothing but the events, the result last; the diagnostic goes to
  // standard error as text.
  EXPECT_EQ(captured.out_text(),
            "{\"event\":\"progress\",\"board\":0,\"value\":50}\n"
            "{\"event\":\"label\",\"board\":0,\"text\":\"DONE!\"}\n"
            "{\"event\":\"pane\",\"pane\":1,\"text\":\"TTD 000.120 sec\"}\n"
            "{\"event\":\"message\",\"caption\":\"Program\",\"text\":\"Code Download "
            "Successful\",\"icon\":\"information\"}\n"
            "{\"event\":\"check\",\"name\":\"link\",\"verdict\":\"fail\",\"detail\":\"vx0 is "
            "down\",\"fix\":\"sudo ip link set vx0 up\"}\n"
            "{\"event\":\"check\",\"name\":\"firewall\",\"verdict\":\"ok\",\"detail\":\"no rule "
            "drops the boot's ports\",\"fix\":null}\n"
            "{\"event\":\"result\",\"command\":\"connect\",\"found\":true}\n");
  EXPECT_EQ(captured.err_text(), "Bytes received: 2\n");
}

}  // namespace
}  // namespace vexa::cli
