#pragma once
// A word of a command line printed for an operator to copy, written so that this system's shell
// reads it back unchanged: a file name with a space, a quote or a dollar sign would otherwise be
// split, or expanded, into something else. Words of only safe characters stay as they are.

#include <string>
#include <string_view>

namespace vexa {

// POSIX shells: 'text' in single quotes, each embedded ' written as '\'' (the quoted part ends,
// an escaped quote, a new quoted part begins). Windows (cmd and PowerShell): "text" in double
// quotes (a file name cannot hold one there; any other text gets \" for it).
std::string shell_word(std::string_view text);

}  // namespace vexa
