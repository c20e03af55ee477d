// SocketWait on Winsock: WSAPoll, which takes any number of sockets but unlike poll() refuses an
// empty set, so a wait on no open socket is a plain pause.

#include <winsock2.h>

#include <thread>
#include <type_traits>

#include "platform/readiness.h"
#include "platform/udp_socket.h"
#include "platform/wake_event.h"
#include "platform/winsock_error.h"

namespace vexa {

// WSAPoll takes the entries as its own array.
struct SocketWait::Entry {
  // WSAPoll writes its results into the array that wait() passes, so the entry holds this one
  // member and nothing else; the static_assert in wait() guards the cast.
  WSAPOLLFD fd;
};

SocketWait::SocketWait() = default;
SocketWait::~SocketWait() = default;
SocketWait::SocketWait(SocketWait&&) noexcept = default;
SocketWait& SocketWait::operator=(SocketWait&&) noexcept = default;

std::error_code SocketWait::wait(std::span<const UdpSocket* const> sockets,
                                 std::chrono::milliseconds timeout, const WakeEvent* wake) {
  static_assert(sizeof(SocketWait::Entry) == sizeof(WSAPOLLFD) &&
                std::is_standard_layout_v<SocketWait::Entry>);
  polled_.clear();
  index_of_.clear();
  ready_.assign(sockets.size(), 0);
  woken_ = any_ = false;
  const bool watch_wake = wake != nullptr && wake->is_open();
  // The wake event takes slot 0 and gets no index_of_ entry, so the socket entries start one slot
  // later when it is watched.
  if (watch_wake) {
    polled_.push_back({{static_cast<SOCKET>(wake->native_handle()), POLLRDNORM, 0}});
  }
  for (std::size_t index = 0; index < sockets.size(); ++index) {
    const UdpSocket* socket = sockets[index];
    if (socket == nullptr || !socket->is_open()) continue;
    polled_.push_back({{static_cast<SOCKET>(socket->native_handle()), POLLRDNORM, 0}});
    // Null and closed sockets are skipped, so the caller's position is kept beside the entry. With
    // a wake event and sockets {open, null, open}, index_of_ is {0, 2}, and polled_[2] answers for
    // ready_[2].
    index_of_.push_back(index);
  }
  if (polled_.empty()) {
    std::this_thread::sleep_for(timeout);
    return {};
  }
  const int ready = WSAPoll(reinterpret_cast<WSAPOLLFD*>(polled_.data()),
                            static_cast<ULONG>(polled_.size()), static_cast<INT>(timeout.count()));
  if (ready == SOCKET_ERROR) return last_winsock_error();
  // Errors and hang-ups arrive in revents without being asked for, and count as readable here.
  constexpr SHORT readable = POLLRDNORM | POLLERR | POLLHUP;
  std::size_t entry = 0;
  if (watch_wake) woken_ = (polled_[entry++].fd.revents & readable) != 0;
  for (const std::size_t index : index_of_) {
    if (polled_[entry++].fd.revents & readable) ready_[index] = 1;
  }
  // The count includes the wake entry, so any_ can be true while no socket is ready.
  any_ = ready > 0;
  return {};
}

}  // namespace vexa
