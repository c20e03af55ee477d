#pragma once
// What the diagnostic log needs of the system it runs on: where its file goes by default, how
// the file is made (with its folders, readable by the user alone) and opened for appending, and
// the process's number for the line that opens each session.

#include <cstdio>
#include <filesystem>

namespace vexa::diagnostic_file {

std::filesystem::path default_file();
// Null when the file or a folder of it cannot be made.
std::FILE* open_for_append(const std::filesystem::path& file);
long process_id();

}  // namespace vexa::diagnostic_file
