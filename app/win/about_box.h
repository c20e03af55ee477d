#pragma once
// The About box, dialog resource 100: a fresh one each time, modal over the main dialog, with
// the file the diagnostic lines go to.

#include <windows.h>

#include <filesystem>

namespace vexa::win {

void show_about_box(HINSTANCE instance, HWND owner, const std::filesystem::path& log_file);

}  // namespace vexa::win
