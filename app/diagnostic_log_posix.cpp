#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/diagnostic_log_file.h"

namespace vexa::diagnostic_file {

namespace {

namespace fs = std::filesystem;

fs::path absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  fs::path path(value);
  // A relative path would depend on the folder the program happens to be started in.
  return path.is_absolute() ? path : fs::path();
}

// Makes every missing folder of `folder`, private to the user as the XDG rules ask.
bool makeFolders(const fs::path& folder) {
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  std::error_code error;
  return fs::is_directory(folder, error);
}

}  // namespace

// $XDG_STATE_HOME/vexa-update/vexa-update.log, or ~/.local/state/vexa-update/vexa-update.log.
fs::path default_file() {
  fs::path state = absoluteFromEnvironment("XDG_STATE_HOME");
  if (state.empty()) {
    const fs::path home = absoluteFromEnvironment("HOME");
    if (home.empty()) return {};
    state = home / ".local" / "state";
  }
  return state / "vexa-update" / "vexa-update.log";
}

std::FILE* open_for_append(const fs::path& file) {
  if (!makeFolders(file.parent_path())) return nullptr;
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) return nullptr;
  std::FILE* stream = ::fdopen(descriptor, "a");
  if (stream == nullptr) ::close(descriptor);
  return stream;
}

long process_id() {
  return static_cast<long>(::getpid());
}

}  // namespace vexa::diagnostic_file
