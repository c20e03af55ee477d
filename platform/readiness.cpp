#include "platform/readiness.h"

#include <poll.h>

#include <array>
#include <cerrno>

#include "platform/udp_socket.h"

namespace vexa {

Readiness wait_readable(std::span<const UdpSocket* const> sockets,
                        std::chrono::milliseconds timeout) {
  constexpr std::size_t max_sockets = max_waited_sockets;
  std::array<pollfd, max_sockets> polled{};
  std::array<unsigned, max_sockets> index_of{};
  nfds_t count = 0;
  unsigned index = 0;
  for (const UdpSocket* socket : sockets) {
    if (socket != nullptr && socket->is_open() && index < max_sockets) {
      polled[count] = {socket->native_handle(), POLLIN, 0};
      index_of[count++] = index;
    }
    ++index;
  }
  Readiness result;
  const int ready = ::poll(polled.data(), count, static_cast<int>(timeout.count()));
  if (ready < 0) {
    result.error = {errno, std::system_category()};
    return result;
  }
  for (nfds_t i = 0; i < count; ++i) {
    // An error condition counts as readable: the receive that follows reports it.
    if (polled[i].revents & (POLLIN | POLLERR)) result.ready |= 1u << index_of[i];
  }
  return result;
}

}  // namespace vexa
