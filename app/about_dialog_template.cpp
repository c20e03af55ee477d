#include <array>

#include "app/dialog_template.h"
#include "display/dialog_texts.h"

namespace vexa {

namespace {

using K = ControlKind;
// The id the OK command has in every dialog.
constexpr int ok_button = 1;

// The notice line is wider than the box; it is clipped at the box's edge. Below it, the file
// that keeps the diagnostic lines, in a read-only field that scrolls and copies a long path.
constexpr auto about_controls = std::to_array<ControlTemplate>({
    {no_control_id, K::icon, "", 14, 14, 21, 20, true, false},
    {no_control_id, K::label_left, texts::about_version_line, 42, 14, 167, 8, true, false},
    {no_control_id, K::label_left, texts::about_notice_line, 42, 26, 230, 8, true, false},
    {ok_button, K::default_push_button, "OK", 180, 61, 50, 14, true, true},
    {no_control_id, K::label_left, "Diagnostic log:", 42, 36, 190, 8, true, false},
    {no_control_id, K::edit, "", 42, 45, 190, 12, true, false},
});

constexpr DialogTemplate about_dialog{texts::about_caption, 239, 81, about_controls};

}  // namespace

const DialogTemplate& aboutDialogTemplate() {
  return about_dialog;
}

}  // namespace vexa
