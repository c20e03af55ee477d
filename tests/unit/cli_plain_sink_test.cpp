#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/event_sink.h"

namespace vexa::cli {
namespace {

// Runs `events` against a plain sink and returns what it wrote on standard output.
template <typename Events>
std::string plain_lines(const Events& events) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  std::FILE* err = std::fopen("/dev/null", "w");
  {
    auto sink = make_plain_sink(out, err);
    events(*sink);
  }
  std::fclose(out);
  std::fclose(err);
  const std::string written(text, size);
  std::free(text);
  return written;
}

TEST(PlainSink, ShowsABoardAtMostOncePerTenthAndEachStateOnce) {
  const std::string written = plain_lines([](EventSink& sink) {
    // The start of a run: bars set to 0 and labels emptied are no states to tell.
    sink.progress(0, 0);
    sink.label(0, "");
    sink.label(0, "Updating...");
    for (unsigned value = 1; value <= 100; ++value)
      sink.progress(0, value);
    sink.label(0, "DONE!");
    sink.label(0, "DONE!");
    sink.pane(1, "TTD 001.234 sec");
    // The main board starts at 1, and jumps.
    sink.progress(4, 0);
    sink.progress(4, 1);
    sink.progress(4, 35);
    sink.progress(4, 36);
    sink.progress(4, 99);
    sink.label(4, "ERROR");
    // A new run sets the bar back; it is counted again from there.
    sink.progress(0, 0);
    sink.progress(0, 12);
  });
  EXPECT_EQ(written,
            "CHANNEL 1: Updating...\n"
            "CHANNEL 1: 10%\nCHANNEL 1: 20%\nCHANNEL 1: 30%\nCHANNEL 1: 40%\nCHANNEL 1: 50%\n"
            "CHANNEL 1: 60%\nCHANNEL 1: 70%\nCHANNEL 1: 80%\nCHANNEL 1: 90%\n"
            "CHANNEL 1: DONE!\n"
            "MAIN: 35%\nMAIN: 99%\nMAIN: ERROR\n"
            "CHANNEL 1: 12%\n");
}

TEST(PlainSink, ShowsBoxesChecksAndTheResultAsLines) {
  const std::string written = plain_lines([](EventSink& sink) {
    sink.message("Error", "Check host IP Address!\nUDP port 67 (BOOTP) needs root\n",
                 MessageIcon::error);
    sink.message("File Selection", "main\xFF.bin\x1b[2J", MessageIcon::none);
    sink.check({"device network", "warn", "10.0.0.7 is not in the network of 192.168.1.1/24",
                "check the addresses"});
    sink.check({"boot ports", "not checked", "no local address to bind", ""});
    sink.diagnostic("Bytes received: 2");
    sink.result({{"ok", true}}, "program: all five boards programmed");
    sink.result({{"ok", false}}, "");
  });
  EXPECT_EQ(written,
            "Error: Check host IP Address!\n"
            "  UDP port 67 (BOOTP) needs root\n"
            "File Selection: main\xEF\xBF\xBD.bin\xEF\xBF\xBD[2J\n"
            "warn        device network: 10.0.0.7 is not in the network of 192.168.1.1/24; "
            "fix: check the addresses\n"
            "not checked boot ports: no local address to bind\n"
            "program: all five boards programmed\n");
}

}  // namespace
}  // namespace vexa::cli
