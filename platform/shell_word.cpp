#include "platform/shell_word.h"

#include <algorithm>

namespace vexa {
namespace {

// Characters no shell of the system treats specially anywhere in a word. `~` and `=` are left
// out: a leading tilde is expanded, and `=` in a first word makes an assignment. Bytes outside
// ASCII are quoted too: harmless, and no locale decides what they mean.
bool plain_in_shell(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
#ifdef _WIN32
  constexpr std::string_view also = "_./-:+\\";  // `%` and `,` mean something to cmd
#else
  constexpr std::string_view also = "_./-:+,@%";
#endif
  return also.find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_word(std::string_view text) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), plain_in_shell))
    return std::string(text);
#ifdef _WIN32
  constexpr char quote = '"';
  constexpr std::string_view embedded = "\\\"";  // as programs split their command line
#else
  constexpr char quote = '\'';
  constexpr std::string_view embedded = "'\\''";
#endif
  std::string quoted(1, quote);
  for (const char c : text) {
    if (c == quote) {
      quoted += embedded;
    } else {
      quoted += c;
    }
  }
  return quoted + quote;
}

}  // namespace vexa
