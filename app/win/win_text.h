#pragma once
// The window speaks UTF-16; the core speaks UTF-8. Both ways, whole: text that is not valid
// UTF-8 comes out with U+FFFD in place of the bad bytes rather than cut short.

#include <string>
#include <string_view>

namespace vexa::win {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

}  // namespace vexa::win
