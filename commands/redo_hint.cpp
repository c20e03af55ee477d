/*
 * Builds the program command line for the boards still to be done, adding image and time-out
 * options only where the selection uses them.
 */
#include "commands/redo_hint.h"

#include "commands/recover_hint.h"

namespace vexa::commands {
namespace {

// Whole seconds as a number, others with their milliseconds ("2.5"), as --boot-timeout reads them.
std::string seconds_word(std::chrono::milliseconds limit) {
  // 2500 ms gives the word "2" and the fraction 500, whose trailing zeros are dropped for "2.5".
  const long long milliseconds = limit.count();
  std::string word = std::to_string(milliseconds / 1000);
  const long long fraction = milliseconds % 1000;
  if (fraction == 0) return word;
  std::string digits = std::to_string(fraction);
  // Without the padding 2050 ms would read as 2.5: its fraction "50" must become "050", then "05",
  // for "2.05".
  digits.insert(0, 3 - digits.size(), '0');
  // Ends before the digits run out, as a zero fraction has already returned.
  while (digits.back() == '0')
    digits.pop_back();
  return word + "." + digits;
}

}  // namespace

std::string redo_command(const RedoHint& hint) {
  std::string command = "vexa-update-cli program --boards " + hint.boards.text() + " --mac " +
                        hyphenated(hint.mac) + " --device-ip " + hint.device.to_string() +
                        " --local-ip " + hint.local.to_string();
  if (hint.boards.main()) command += " --main " + image_word(hint.main_image);
  if (hint.boards.any_channel()) command += " --channel " + image_word(hint.channel_image);
  if (hint.boards.main() && hint.boot_silence_limit != netboot::default_silence_limit) {
    command += " --boot-timeout " + seconds_word(hint.boot_silence_limit);
  }
  return command;
}

}  // namespace vexa::commands
