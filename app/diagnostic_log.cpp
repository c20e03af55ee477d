#include "app/diagnostic_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/log_sink.h"
#include "version/version.h"

namespace vexa {

namespace {

namespace fs = std::filesystem;

constexpr char program_folder[] = "vexa-update";
constexpr char file_name[] = "vexa-update.log";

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

fs::path DiagnosticSettings::defaultFile() {
  fs::path state = absoluteFromEnvironment("XDG_STATE_HOME");
  if (state.empty()) {
    const fs::path home = absoluteFromEnvironment("HOME");
    if (home.empty()) return {};
    state = home / ".local" / "state";
  }
  return state / program_folder / file_name;
}

DiagnosticLog::DiagnosticLog(DiagnosticSettings settings) : settings_(std::move(settings)) {}

DiagnosticLog::~DiagnosticLog() {
  if (stream_ != nullptr) std::fclose(stream_);
}

LogSink DiagnosticLog::sink(std::shared_ptr<DiagnosticLog> log) {
  return [log = std::move(log)](std::string_view text) { log->write(text); };
}

std::FILE* DiagnosticLog::stream() {
  if (open_tried_) return stream_;
  open_tried_ = true;
  const fs::path& file = settings_.file;
  if (file.empty() || !makeFolders(file.parent_path())) return nullptr;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (!error && size >= rotate_size) {
    fs::rename(file, fs::path(file).concat(".1"), error);
  }
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) return nullptr;
  stream_ = ::fdopen(descriptor, "a");
  if (stream_ == nullptr) {
    ::close(descriptor);
    return nullptr;
  }
  // Several sessions share the file: each starts with a line of its own.
  std::fprintf(stream_, "%s vexa-update %s started, process %ld\n", log_timestamp().c_str(),
               version::number, static_cast<long>(::getpid()));
  return stream_;
}

void DiagnosticLog::write(std::string_view text) {
  const std::lock_guard lock(mutex_);
  if (settings_.echo_to_stdout) std::fwrite(text.data(), 1, text.size(), stdout);
  std::FILE* out = stream();
  if (out == nullptr) return;
  const std::string stamp = log_timestamp();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    std::fputs(stamp.c_str(), out);
    std::fputc(' ', out);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  }
  // Written through at once: the log matters most when the program does not end well.
  std::fflush(out);
}

}  // namespace vexa
