#pragma once
// The file-open dialog behind the two Browse buttons: only the way a person picks a path. What
// the program makes of the path is decided by choose_image() (commands/image_selection.h).

#include <filesystem>
#include <optional>

class QWidget;

namespace vexa::gui {

// Shows the dialog modally over `owner` and returns the picked path in the locale's 8-bit file
// name encoding, or nothing when the operator cancelled. The file need not exist: a name typed
// in for a file that is not there is returned, and reported as missing when it fails to open.
std::optional<std::filesystem::path> pickImageFile(QWidget* owner);

}  // namespace vexa::gui
