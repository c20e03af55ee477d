#include "platform/log_sink.h"

#include <cstdio>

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

}  // namespace vexa
