#include "platform/log_sink.h"

#include <cstdio>

namespace vexa {
namespace {
LogSink stream_log(std::FILE* stream) {
  return [stream](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
  };
}
}  // namespace

LogSink stdout_log() { return stream_log(stdout); }
LogSink stderr_log() { return stream_log(stderr); }

}  // namespace vexa
