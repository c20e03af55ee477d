/*
 * Holds the main dialog's layout as constant data: one row for each control, then the caption and
 * size of the dialog around them. A row gives the control's id, kind and text, then its x, y,
 * width and height and two flags. Nothing is computed at run time; callers read the one shared
 * table.
 */
#include <array>

#include "app/dialog_template.h"
#include "display/dialog_texts.h"

namespace vexa {

namespace {

using K = ControlKind;
// Stands in the id column of the group boxes and fixed captions. Many rows share it, so it cannot
// single out a control.
constexpr int none = no_control_id;
// Two buttons bear this text and only their ids tell them apart: 1010 at y 116 lies on the MAIN FW
// row, 1013 at y 99 on the CHANNELS FW row.
constexpr std::string_view browse = "Browse (bin file)";
// The labels' text in the template; the dialog's initialisation blanks them before the first
// paint, so an operator never sees it.
constexpr std::string_view not_found = "NOT FOUND";

// Template order is tab order.
constexpr auto main_controls = std::to_array<ControlTemplate>({
    {1024, K::edit, "", 77, 19, 69, 14, true, true},
    {1041, K::ip_address, "", 77, 38, 96, 12, true, true},
    {1040, K::ip_address, "", 77, 56, 96, 12, true, true},
    {1000, K::push_button, "Connect Device", 285, 55, 86, 14, true, true},
    {1010, K::push_button, browse, 65, 116, 56, 14, false, true},
    {1011, K::push_button, "Program", 285, 172, 85, 31, false, true},
    {1013, K::push_button, browse, 65, 99, 56, 14, false, true},
    {none, K::group_box, "Device Info", 6, 7, 371, 70, true, false},
    {none, K::group_box, "Program devices", 6, 85, 371, 125, true, false},
    {1012, K::edit, "", 124, 116, 245, 14, false, false},
    {1014, K::edit, "", 124, 99, 245, 14, false, false},
    {none, K::label_left, "MAC Address", 13, 21, 44, 8, true, false},
    {none, K::label_left, "Device IP Address", 13, 58, 59, 8, true, false},
    {none, K::label_right, "MAIN FW", 9, 119, 52, 8, true, false},
    {none, K::label_right, "CHANNELS FW", 9, 102, 52, 8, true, false},
    {1042, K::progress_bar, "", 66, 145, 124, 10, true, false},
    {1043, K::push_button, "Reset IP Address", 285, 19, 86, 14, true, true},
    {none, K::label_left, "Local IP Address", 13, 40, 54, 8, true, false},
    {1044, K::progress_bar, "", 66, 157, 124, 10, true, false},
    {1045, K::progress_bar, "", 66, 169, 124, 10, true, false},
    {1046, K::progress_bar, "", 66, 181, 124, 10, true, false},
    {1047, K::progress_bar, "", 66, 193, 124, 10, true, false},
    {none, K::label_right, "MAIN", 11, 194, 50, 8, true, false},
    {none, K::label_right, "CHANNEL 1", 11, 147, 50, 8, true, false},
    {none, K::label_right, "CHANNEL 2", 9, 159, 52, 8, true, false},
    {none, K::label_right, "CHANNEL 3", 8, 171, 53, 8, true, false},
    {none, K::label_right, "CHANNEL 4", 9, 183, 52, 8, true, false},
    {1048, K::label_left, not_found, 194, 147, 86, 8, true, false},
    {1049, K::label_left, not_found, 194, 158, 86, 8, true, false},
    {1050, K::label_left, not_found, 194, 170, 84, 8, true, false},
    {1051, K::label_left, not_found, 194, 182, 88, 8, true, false},
    {1053, K::label_left, not_found, 194, 193, 85, 8, true, false},
});

// The size is in the rows' own units: the lower group box ends at 6 + 371 = 377 across and 85 +
// 125 = 210 down, inside 385 by 224.
constexpr DialogTemplate main_dialog{texts::dialog_caption, 385, 224, main_controls};

}  // namespace

// The constant lives as long as the program, so a caller may keep the reference.
const DialogTemplate& mainDialogTemplate() {
  return main_dialog;
}

}  // namespace vexa
