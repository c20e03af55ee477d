/*
 * Appends timestamped lines to a log file that is opened on the first write. write() takes the
 * mutex and calls stream() under it; stream() moves a large file aside, opens the log and writes
 * the session line, and later writes reuse what it got. sink() wraps a shared log in a callable,
 * and the destructor closes the stream.
 */
#include "app/diagnostic_log.h"

#include <string>

#include "app/diagnostic_log_file.h"
#include "platform/log_sink.h"
#include "version/version.h"

namespace vexa {

namespace fs = std::filesystem;

fs::path DiagnosticSettings::defaultFile() {
  return diagnostic_file::default_file();
}

DiagnosticLog::DiagnosticLog(DiagnosticSettings settings) : settings_(std::move(settings)) {}

DiagnosticLog::~DiagnosticLog() {
  if (stream_ != nullptr) std::fclose(stream_);
}

LogSink DiagnosticLog::sink(std::shared_ptr<DiagnosticLog> log) {
  return [log = std::move(log)](std::string_view text) { log->write(text); };
}

std::FILE* DiagnosticLog::stream() {
  // One attempt only: if it fails, stream_ stays null and later writes only echo, if asked to.
  if (open_tried_) return stream_;
  open_tried_ = true;
  const fs::path& file = settings_.file;
  if (file.empty()) return nullptr;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  // A missing file sets the error, so nothing is moved. If the rename fails, the log goes on in
  // the old file.
  if (!error && size >= rotate_size) {
    fs::rename(file, fs::path(file).concat(".1"), error);
  }
  stream_ = diagnostic_file::open_for_append(file);
  if (stream_ == nullptr) return nullptr;
  // Several sessions share the file: each starts with a line of its own.
  std::fprintf(stream_, "%s vexa-update %s started, process %ld\n", log_timestamp().c_str(),
               version::number, diagnostic_file::process_id());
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
    // Without a newline the rest is the last line. "a\n\nb" gives two stamped lines, "a" and "b",
    // since empty ones are skipped.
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
