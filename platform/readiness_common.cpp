// The part of the waits that is the same on every system.

#include <algorithm>

#include "platform/readiness.h"

namespace vexa {

Readiness wait_readable(std::span<const UdpSocket* const> sockets,
                        std::chrono::milliseconds timeout) {
  SocketWait wait;
  Readiness result;
  result.error = wait.wait(sockets.first(std::min(sockets.size(), max_waited_sockets)), timeout);
  if (result.error) return result;
  for (unsigned index = 0; index < sockets.size() && index < max_waited_sockets; ++index) {
    if (wait.is_ready(index)) result.ready |= 1u << index;
  }
  return result;
}

}  // namespace vexa
