#include "platform/log_sink.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vexa {
namespace {
LogSink stream_log(std::FILE* stream) {
  return [stream](std::string_view line) {
    // No flush: standard error is unbuffered already, and standard output keeps the buffering
    // the C library chose for it (by line on a terminal).
    std::fwrite(line.data(), 1, line.size(), stream);
  };
}
}  // namespace

LogSink stdout_log() {
  return stream_log(stdout);
}
LogSink stderr_log() {
  return stream_log(stderr);
}

std::string log_timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char date[32];
  const std::size_t length = std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  char text[48];
  std::snprintf(text, sizeof text, "%.*s.%03d", static_cast<int>(length), date,
                static_cast<int>(milliseconds));
  return text;
}

}  // namespace vexa
