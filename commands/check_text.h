#pragma once
// A check of the pre-flight or the network doctor, and a message box, laid out as text once for
// every front end: the command line's lines and log file, and the dialogs' warnings and refusals.

#include <string>
#include <string_view>

#include "commands/preflight.h"

namespace vexa::commands {

// One check as it is shown.
struct CheckLine {
  std::string_view name;
  std::string_view verdict;  // "ok", "warn", "fail" or "not checked"
  std::string_view detail;
  std::string_view fix;  // empty when there is nothing to do
};

// A check as a person reads it: the verdict in a column of its own, the check's name, what was
// found, and the fix after a semicolon when there is one.
//   "warn        main image: 4 bytes, under 100000; fix: ..."
std::string check_text(const CheckLine& check);
std::string check_text(const Check& check);

// A box as a line of text: "CAPTION: text", without the text's closing line feeds, its later
// lines indented under the caption.
std::string box_text(std::string_view caption, std::string_view text);

}  // namespace vexa::commands
