// The `recover` command printed as a next step runs as it stands when copied: it names the MAC,
// the image the run read (absolute, so the folder it is run from does not matter), the device
// and local addresses, and quotes the file name for the shell when the name needs it.

#include "commands/recover_hint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/path_text.h"
#include "platform/shell_word.h"

namespace vexa::commands::recover_hint_test {
namespace {

constexpr MacAddress board{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
const Ipv4Address device{192, 168, 1, 201};
const Ipv4Address local{192, 168, 1, 1};

std::string with_image(std::string_view word) {
  return "vexa-update-cli recover --mac 12-34-56-78-9A-BC --main " + std::string(word) +
         " --device-ip 192.168.1.201 --local-ip 192.168.1.1";
}

TEST(RecoverHint, NamesTheImageSoTheShellReadsItBackWhole) {
  const struct {
    const char* title;
    std::filesystem::path image;
    std::string command;
  } rows[] = {
#ifdef _WIN32
      {"a plain path", "C:\\fw\\VEXAmain_1M.bin", with_image("C:\\fw\\VEXAmain_1M.bin")},
      {"a space", "C:\\new fw\\VEXAmain.bin", with_image("\"C:\\new fw\\VEXAmain.bin\"")},
      {"a single quote", "C:\\Bob's\\VEXAmain.bin", with_image("\"C:\\Bob's\\VEXAmain.bin\"")},
#else
      {"a plain path", "/srv/fw/VEXAmain_1M.bin", with_image("/srv/fw/VEXAmain_1M.bin")},
      {"a space", "/srv/new fw/VEXAmain.bin", with_image("'/srv/new fw/VEXAmain.bin'")},
      {"a single quote", "/home/bob/Bob's fw/VEXAmain.bin",
       with_image("'/home/bob/Bob'\\''s fw/VEXAmain.bin'")},
      {"a dollar and a backquote", "/srv/$HOME/`x`.bin", with_image("'/srv/$HOME/`x`.bin'")},
#endif
      {"no image found", "", with_image("FILE")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(recover_command({board, row.image, device, local}), row.command);
  }
}

// The scan keeps a bare name; the command names the file in the folder the run read it from.
TEST(RecoverHint, MakesABareNameAbsolute) {
  const std::filesystem::path absolute = std::filesystem::current_path() / "VEXAmain.bin";
  EXPECT_EQ(recover_command({board, "VEXAmain.bin", device, local}),
            with_image(shell_word(path_text(absolute))));
}

// The doctor's advice when the operator has not said which board: the MAC is theirs to fill in.
TEST(RecoverHint, LeavesAnUnknownMacToTheOperator) {
  EXPECT_EQ(recover_command({std::nullopt, "", device, local}),
            "vexa-update-cli recover --mac MAC --main FILE --device-ip 192.168.1.201 --local-ip "
            "192.168.1.1");
}

#ifndef _WIN32
// What a POSIX shell makes of the quoted words: the same text, whatever it held.
TEST(RecoverHint, QuotesOnlyWhatTheShellWouldChange) {
  const struct {
    std::string_view text;
    std::string word;
  } rows[] = {
      {"/srv/fw/VEXAmain-2.1_a+b,c@d%e:f.bin", "/srv/fw/VEXAmain-2.1_a+b,c@d%e:f.bin"},
      {"", "''"},
      {"~/VEXAmain.bin", "'~/VEXAmain.bin'"},
      {"a=b", "'a=b'"},
      {"'", "''\\'''"},
      {"a\"b\\c", "'a\"b\\c'"},
      {"tab\there", "'tab\there'"},
      {"*.bin", "'*.bin'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(shell_word(row.text), row.word);
  }
}
#endif

}  // namespace
}  // namespace vexa::commands::recover_hint_test
