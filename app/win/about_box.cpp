/*
 * Runs a modal dialog whose procedure fills in the log file's path at WM_INITDIALOG and ends on OK
 * or Cancel.
 */
#include "app/win/about_box.h"

#include "app/win/resource_ids.h"

namespace vexa::win {

namespace {

INT_PTR CALLBACK about_procedure(HWND box, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* log_file = reinterpret_cast<const std::filesystem::path*>(l);
      const std::wstring shown = log_file->empty() ? L"(none)" : log_file->wstring();
      SetDlgItemTextW(box, IDC_ABOUT_LOG_FILE, shown.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      // Escape arrives here as IDCANCEL, even if the template has no Cancel button.
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        EndDialog(box, LOWORD(w));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void show_about_box(HINSTANCE instance, HWND owner, const std::filesystem::path& log_file) {
  // Passing the path's address is enough: DialogBoxParamW returns only once the box has closed.
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, about_procedure,
                  reinterpret_cast<LPARAM>(&log_file));
}

}  // namespace vexa::win
