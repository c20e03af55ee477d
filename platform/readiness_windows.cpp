// wait_readable on Winsock: WSAPoll, which unlike poll() refuses an empty set, so a wait on no
// open socket is a plain pause.

#include <winsock2.h>

#include <array>
#include <thread>

#include "platform/readiness.h"
#include "platform/udp_socket.h"
#include "platform/winsock_error.h"

namespace vexa {

Readiness wait_readable(std::span<const UdpSocket* const> sockets,
                        std::chrono::milliseconds timeout) {
  constexpr std::size_t max_sockets = max_waited_sockets;
  std::array<WSAPOLLFD, max_sockets> polled{};
  std::array<unsigned, max_sockets> index_of{};
  ULONG count = 0;
  unsigned index = 0;
  for (const UdpSocket* socket : sockets) {
    if (socket != nullptr && socket->is_open() && index < max_sockets) {
      polled[count] = {static_cast<SOCKET>(socket->native_handle()), POLLRDNORM, 0};
      index_of[count++] = index;
    }
    ++index;
  }
  Readiness result;
  if (count == 0) {
    std::this_thread::sleep_for(timeout);
    return result;
  }
  const int ready = WSAPoll(polled.data(), count, static_cast<INT>(timeout.count()));
  if (ready == SOCKET_ERROR) {
    result.error = last_winsock_error();
    return result;
  }
  for (ULONG i = 0; i < count; ++i) {
    // An error condition counts as readable: the receive that follows reports it.
    if (polled[i].revents & (POLLRDNORM | POLLERR | POLLHUP)) result.ready |= 1u << index_of[i];
  }
  return result;
}

}  // namespace vexa
