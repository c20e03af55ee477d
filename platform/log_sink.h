#pragma once
// Where protocol code writes its diagnostic lines. The dialog sends them to standard output, the
// command-line program to standard error (its standard output may carry JSON), tests anywhere.

#include <functional>
#include <string_view>

namespace vexa {

using LogSink = std::function<void(std::string_view line)>;

LogSink stdout_log();
LogSink stderr_log();

}  // namespace vexa
