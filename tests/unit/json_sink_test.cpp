#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/event_sink.h"

namespace vexa::cli {
namespace {

TEST(JsonString, EscapesWhatJsonRequires) {
  EXPECT_EQ(json_string("Device Found"), "\"Device Found\"");
  EXPECT_EQ(json_string("Check host IP Address!\n"), "\"Check host IP Address!\\n\"");
  EXPECT_EQ(json_string("a\"b\\c\td"), "\"a\\\"b\\\\c\\td\"");
  EXPECT_EQ(json_string(std::string("\x01", 1)), "\"\\u0001\"");
}

TEST(JsonSink, WritesOneObjectPerDisplayOperation) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  {
    auto sink = make_json_sink(out);
    sink->progress(0, 50);
    sink->label(0, "DONE!");
    sink->pane(1, "TTD 000.120 sec");
    sink->message("Program", "Code Download Successful", MessageIcon::information);
    sink->result("\"command\":\"connect\",\"found\":true", "");
  }
  std::fclose(out);
  const std::string written(text, size);
  std::free(text);
  EXPECT_EQ(written,
            "{\"event\":\"progress\",\"board\":0,\"value\":50}\n"
            "{\"event\":\"label\",\"board\":0,\"text\":\"DONE!\"}\n"
            "{\"event\":\"pane\",\"pane\":1,\"text\":\"TTD 000.120 sec\"}\n"
            "{\"event\":\"message\",\"caption\":\"Program\",\"text\":\"Code Download "
            "Successful\",\"icon\":\"information\"}\n"
            "{\"event\":\"result\",\"command\":\"connect\",\"found\":true}\n");
}

}  // namespace
}  // namespace vexa::cli
