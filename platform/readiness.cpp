/*
 * Polls the open sockets and an optional wake event in one call, then carries the results back to
 * the caller's numbering. The wake event, when watched, is entry 0 and the sockets follow;
 * index_of_ holds each one's place in the caller's list, as skipped sockets leave gaps.
 */
#include "platform/readiness.h"

#include <poll.h>

#include <cerrno>
#include <type_traits>

#include "platform/udp_socket.h"
#include "platform/wake_event.h"

namespace vexa {

// poll() takes the entries as its own array.
struct SocketWait::Entry {
  pollfd fd;
};

// Defaulted here because destroying or moving the vector needs the complete Entry.
SocketWait::SocketWait() = default;
SocketWait::~SocketWait() = default;
SocketWait::SocketWait(SocketWait&&) noexcept = default;
SocketWait& SocketWait::operator=(SocketWait&&) noexcept = default;

std::error_code SocketWait::wait(std::span<const UdpSocket* const> sockets,
                                 std::chrono::milliseconds timeout, const WakeEvent* wake) {
  // The cast to pollfd* below relies on this match in size and layout.
  static_assert(sizeof(SocketWait::Entry) == sizeof(pollfd) &&
                std::is_standard_layout_v<SocketWait::Entry>);
  polled_.clear();
  index_of_.clear();
  ready_.assign(sockets.size(), 0);
  woken_ = any_ = false;
  const bool watch_wake = wake != nullptr && wake->is_open();
  if (watch_wake) polled_.push_back({{wake->native_handle(), POLLIN, 0}});
  for (std::size_t index = 0; index < sockets.size(); ++index) {
    const UdpSocket* socket = sockets[index];
    if (socket == nullptr || !socket->is_open()) continue;
    polled_.push_back({{socket->native_handle(), POLLIN, 0}});
    index_of_.push_back(index);
  }
  const int ready = ::poll(reinterpret_cast<pollfd*>(polled_.data()),
                           static_cast<nfds_t>(polled_.size()), static_cast<int>(timeout.count()));
  // An interrupting signal also ends here, as EINTR, with nothing marked ready.
  if (ready < 0) return {errno, std::system_category()};
  std::size_t entry = 0;
  if (watch_wake) woken_ = (polled_[entry++].fd.revents & (POLLIN | POLLERR)) != 0;
  for (const std::size_t index : index_of_) {
    if (polled_[entry++].fd.revents & (POLLIN | POLLERR)) ready_[index] = 1;
  }
  any_ = ready > 0;
  return {};
}

}  // namespace vexa
