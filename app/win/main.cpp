// vexa-update.exe: the Windows dialog. Starts the common controls and the socket library, then
// runs the main dialog until it closes; the program ends with it.

#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/diagnostic_log.h"
#include "app/win/resource_ids.h"
#include "app/win/win_main_dialog.h"
#include "platform/socket_library.h"

namespace {

// The program's name as a box without a window of its own shows it: the file's name without its
// extension.
std::wstring program_name() {
  std::wstring file(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
  file.resize(length);
  return std::filesystem::path(file).stem().wstring();
}

std::wstring sockets_failed_text(HINSTANCE instance) {
  const wchar_t* text = nullptr;
  const int length =
      LoadStringW(instance, IDS_SOCKETS_INIT_FAILED, reinterpret_cast<LPWSTR>(&text), 0);
  return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The address fields are the internet class of the common controls.
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX),
                                     ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES};
  InitCommonControlsEx(&classes);
  const std::optional<vexa::SocketLibrary> sockets = vexa::SocketLibrary::start();
  if (!sockets) {
    MessageBoxW(nullptr, sockets_failed_text(instance).c_str(), program_name().c_str(),
                MB_OK | MB_ICONWARNING);
    return 1;
  }
  vexa::win::MainDialog dialog(instance,
                               vexa::DiagnosticSettings{vexa::DiagnosticSettings::defaultFile()});
  if (!dialog.create()) return 1;
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (dialog.take_message(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
