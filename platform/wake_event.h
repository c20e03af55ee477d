#pragma once
// An event one thread raises and another's SocketWait watches beside its sockets: a server that
// sleeps until a datagram, a deadline or news from another thread needs no periodic wake-up to
// look for the news. Linux: an eventfd. Windows: a datagram to a socket of its own on the
// loopback address, since WSAPoll watches sockets only.

#include <atomic>
#include <system_error>

#include "platform/udp_socket.h"

namespace vexa {

class WakeEvent {
 public:
  // Opens the event; `error` is set when it could not be, and the event is then never raised.
  explicit WakeEvent(std::error_code& error);
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  bool is_open() const;
  // Safe from any thread; raising a raised event changes nothing.
  void raise();
  // Lowers the event, on the waiting thread, before it looks at what the news was.
  void clear();
  NativeSocket native_handle() const;

 private:
#ifdef _WIN32
  UdpSocket receiver_;
  UdpSocket sender_;
  Endpoint receiver_at_;
#else
  int fd_ = -1;
#endif
  std::atomic<bool> raised_{false};
};

}  // namespace vexa
