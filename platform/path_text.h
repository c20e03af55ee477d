#pragma once
// File names as UTF-8 text and back, the same on every system. On Linux a path's bytes are its
// text already; on Windows a path is wide, and libstdc++ reads a narrow string into a path byte
// by byte but writes a path out as UTF-8, so a name outside ASCII would not survive the round
// trip through std::string. These two keep it whole.

#include <filesystem>
#include <string>
#include <string_view>

namespace vexa {

std::string path_text(const std::filesystem::path& path);
std::filesystem::path text_path(std::string_view utf8);

}  // namespace vexa
