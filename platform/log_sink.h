#pragma once
// Where protocol code writes its diagnostic lines. The dialog keeps them in its log file, the
// command-line program shows them on standard error with -v and writes them to --log FILE (its
// standard output may carry JSON), tests anywhere.

#include <functional>
#include <string>
#include <string_view>

namespace vexa {

using LogSink = std::function<void(std::string_view line)>;

LogSink stdout_log();
LogSink stderr_log();

// Local time with milliseconds, as log files stamp their lines: "2026-01-05 10:15:30.123".
std::string log_timestamp();

}  // namespace vexa
