#include <windows.h>

#include <cstdlib>
#include <system_error>

#include "app/diagnostic_log_file.h"

namespace vexa::diagnostic_file {

namespace fs = std::filesystem;

// %LOCALAPPDATA%\vexa-update\vexa-update.log: the machine's own profile folder, which roaming
// profiles do not copy between machines.
fs::path default_file() {
  const wchar_t* folder = _wgetenv(L"LOCALAPPDATA");
  if (folder == nullptr || *folder == L'\0') return {};
  const fs::path local(folder);
  if (!local.is_absolute()) return {};
  return local / L"vexa-update" / L"vexa-update.log";
}

// The profile folder is the user's own already; the file inherits its access.
std::FILE* open_for_append(const fs::path& file) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return nullptr;
  return _wfopen(file.c_str(), L"ab");
}

long process_id() {
  return static_cast<long>(GetCurrentProcessId());
}

}  // namespace vexa::diagnostic_file
