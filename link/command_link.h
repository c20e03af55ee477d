#pragma once
// The request-and-reply channel to the main board: one unbound UDP socket that sends 64-byte
// command frames to port 10 of the device and waits up to 3000 ms for each reply.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "link/command_frame.h"
#include "platform/log_sink.h"
#include "platform/socket_library.h"
#include "platform/udp_socket.h"

namespace vexa::link {

inline constexpr std::chrono::milliseconds receive_timeout{3000};

namespace open_result {
inline constexpr unsigned ok = 0;
inline constexpr unsigned library_failed = 1;
inline constexpr unsigned socket_failed = 4;
}  // namespace open_result

namespace send_result {
inline constexpr unsigned ok = 0;
inline constexpr unsigned failed = 1;
}  // namespace send_result

namespace receive_result {
inline constexpr unsigned ok = 0;
inline constexpr unsigned failed = 2;  // time-out included
}  // namespace receive_result

class CommandLink {
 public:
  explicit CommandLink(LogSink log, std::uint16_t port = device_port);

  // Results as in open_result. On failure neither the socket nor a library reference is held.
  unsigned open();
  // Closes the socket and releases the library reference, if held.
  void close();
  bool is_open() const { return socket_.is_open(); }

  // Sends all 64 bytes of the command frame to the device named by the dotted-decimal text.
  unsigned send(std::string_view device_ip);
  // Reads the device's next reply into the reply frame. A datagram from any other address is
  // dropped and the wait goes on within the same 3000 ms; an empty reply is a good read that
  // leaves the frame as it was; a reply longer than 64 bytes is a failure.
  unsigned receive(std::string_view device_ip);

  Frame& command() { return command_; }
  const Frame& command() const { return command_; }
  Frame& reply() { return reply_; }
  const Frame& reply() const { return reply_; }
  // Clears reply bytes 0 and 1, as each new exchange sequence starts.
  void clear_reply_status() { reply_[0] = reply_[1] = 0; }
  bool reply_acknowledges_command() const { return acknowledges(command_[0], reply_[0]); }

  // For the tests: how long a receive waits. The protocol's own value is receive_timeout.
  void set_receive_timeout_for_testing(std::chrono::milliseconds timeout);

 private:
  void log_error(std::string_view what, int code);
  // Judges a datagram from the device: copies it into the reply frame and logs it.
  unsigned accept(const ReceiveResult& got);

  LogSink log_;
  std::uint16_t port_;
  std::chrono::milliseconds timeout_ = receive_timeout;
  std::optional<SocketLibrary> library_;
  UdpSocket socket_;
  Frame command_{};
  Frame reply_{};
  Frame scratch_{};
};

}  // namespace vexa::link
