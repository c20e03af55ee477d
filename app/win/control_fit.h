#pragma once
// Labels whose text is wider in the dialog's font than the template allowed for, and the MAC
// field, grow into the free space beside them, as on Linux: the template was laid out for one
// font, and the font "MS Shell Dlg" stands for differs between systems (Wine's is wider than
// Windows' own), so that "MAC Address" would wrap and a MAC would be cut.

#include <windows.h>

namespace vexa::win {

// Once, when the dialog's controls exist and before it is first shown.
void fit_controls(HWND dialog, int mac_field_id);

}  // namespace vexa::win
