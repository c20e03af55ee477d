// WakeEvent on Winsock: WSAPoll watches sockets only, so the event is a socket of its own on
// the loopback address, raised by a datagram from a second socket.

#include <array>
#include <chrono>

#include "platform/readiness.h"
#include "platform/wake_event.h"

namespace vexa {

WakeEvent::WakeEvent(std::error_code& error) {
  receiver_ = UdpSocket::open(error);
  if (!error) error = receiver_.bind({Ipv4Address::loopback(), 0});
  if (!error) error = receiver_.local_endpoint(receiver_at_);
  if (!error) sender_ = UdpSocket::open(error);
  if (error) {
    receiver_.close();
    sender_.close();
  }
}

WakeEvent::~WakeEvent() = default;

bool WakeEvent::is_open() const {
  return receiver_.is_open();
}

void WakeEvent::raise() {
  if (!is_open() || raised_.exchange(true)) return;
  const std::array<std::uint8_t, 1> news{1};
  static_cast<void>(sender_.send_to(news, receiver_at_));
}

void WakeEvent::clear() {
  if (!is_open()) return;
  // Drained first, lowered then, as on Linux; at most a bounded number of datagrams, since each
  // raise sends at most one. A datagram still on its way is taken by the next wait: a spare
  // wake-up, never a lost one.
  std::array<std::uint8_t, 8> news{};
  for (int taken = 0; taken < 64; ++taken) {
    if (!wait_readable({&receiver_}, std::chrono::milliseconds(0)).is_ready(0)) break;
    static_cast<void>(receiver_.receive_from(news));
  }
  raised_.store(false);
}

NativeSocket WakeEvent::native_handle() const {
  return receiver_.native_handle();
}

}  // namespace vexa
