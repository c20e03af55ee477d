#pragma once
// Where the dialog keeps its diagnostic lines (the command link's "Bytes received", send and
// receive failures, the boot server's and Reset IP's lines): a log file with a timestamp on every
// line, so that an operator in the field can send it along with a fault report. The window never
// shows these lines, and a desktop program's standard output is seen by nobody.
//
// The file is made when the first line comes, not when the program starts, so a session that
// never talks to a device leaves nothing behind. A file that cannot be made or written costs the
// lines and nothing else: the dialog goes on as if it had been written. Lines come from the
// command's worker thread and may come from several at once.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/log_sink.h"

namespace vexa {

struct DiagnosticSettings {
  std::filesystem::path file;   // no file when empty
  bool echo_to_stdout = false;  // also write the lines, as they come, to standard output

  // On Linux the log file under the XDG state folder: $XDG_STATE_HOME/vexa-update/vexa-update.log,
  // or ~/.local/state/vexa-update/vexa-update.log when XDG_STATE_HOME is unset, empty or not an
  // absolute path (as the XDG Base Directory rules say). On Windows
  // %LOCALAPPDATA%\vexa-update\vexa-update.log. Empty when neither gives a folder.
  static std::filesystem::path defaultFile();
};

class DiagnosticLog {
 public:
  // A file found at least this big when the log is opened is moved aside to "<file>.1" (one
  // older generation is kept), so the log of a machine in daily use stays small.
  static constexpr std::uintmax_t rotate_size = 1024 * 1024;

  explicit DiagnosticLog(DiagnosticSettings settings);
  ~DiagnosticLog();
  DiagnosticLog(const DiagnosticLog&) = delete;
  DiagnosticLog& operator=(const DiagnosticLog&) = delete;

  const std::filesystem::path& file() const { return settings_.file; }

  // Writes `text`, one timestamped line for each line in it ("Bytes received: 64\n" is one).
  void write(std::string_view text);

  // A sink for the protocol code that keeps `log` alive for as long as the sink is.
  static LogSink sink(std::shared_ptr<DiagnosticLog> log);

 private:
  std::FILE* stream();  // opens the file on first use; null when it cannot be written

  const DiagnosticSettings settings_;
  std::mutex mutex_;
  std::FILE* stream_ = nullptr;
  bool open_tried_ = false;
};

}  // namespace vexa
