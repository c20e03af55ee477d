#pragma once
// The request-and-reply channel to the main board: one unbound UDP socket that sends 64-byte
// command frames to port 10 of the device and waits up to 3000 ms for each reply.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "link/command_frame.h"
#include "link/reply_window.h"
#include "platform/clock.h"
#include "platform/ipv4_address.h"
#include "platform/log_sink.h"
#include "platform/socket_library.h"
#include "platform/udp_socket.h"

namespace vexa::link {

// The link's results carry the protocol's numbers, which the logs and the command line show.
enum class [[nodiscard]] LinkOpenResult : std::uint8_t{
    ok = 0,
    library_failed = 1,  // the socket library did not start
    socket_failed = 4,   // the socket cannot be created, or an option cannot be set
};

enum class [[nodiscard]] LinkSendResult : std::uint8_t{
    ok = 0,
    failed = 1,  // logged; nobody acts on it, as a frame that did not leave shows as no reply
};

enum class [[nodiscard]] LinkReceiveResult : std::uint8_t{
    ok = 0,      // a reply of any length, zero included
    failed = 2,  // the time-out, a socket error or a reply longer than 64 bytes
};

constexpr unsigned code_of(LinkOpenResult result) {
  return static_cast<unsigned>(result);
}
constexpr unsigned code_of(LinkSendResult result) {
  return static_cast<unsigned>(result);
}
constexpr unsigned code_of(LinkReceiveResult result) {
  return static_cast<unsigned>(result);
}

class CommandLink {
 public:
  // `clock` times the reply window; it must outlive the link. `log` may be empty: then no line
  // is built, not even the one per reply.
  explicit CommandLink(LogSink log, std::uint16_t port = device_port,
                       Clock& clock = system_clock());

  // On failure neither the socket nor a library reference is held.
  LinkOpenResult open();
  // Closes the socket and releases the library reference, if held.
  void close();
  bool is_open() const { return socket_.is_open(); }

  // Sends all 64 bytes of the command frame to port 10 (or the link's port) of `device`.
  LinkSendResult send(Ipv4Address device);
  // Reads the device's next reply into the reply frame, under the rule of ReplyWindow: a
  // datagram from any other address is dropped and the wait goes on within the same window; an
  // empty reply is a good read that leaves the frame as it was; a reply longer than 64 bytes is
  // a failure.
  LinkReceiveResult receive(Ipv4Address device);

  Frame& command() { return command_; }
  const Frame& command() const { return command_; }
  Frame& reply() { return reply_; }
  const Frame& reply() const { return reply_; }
  // Clears reply bytes 0 and 1, as each new exchange sequence starts.
  void clear_reply_status() { reply_[0] = reply_[1] = 0; }
  bool reply_acknowledges_command() const { return acknowledges(command_[0], reply_[0]); }

  // For the tests: how long a receive waits, whether set before or after open(). The protocol's
  // own value is receive_timeout.
  void set_receive_timeout_for_testing(std::chrono::milliseconds timeout);
  // For the tests that run without root: the device's port the frames go to and the replies
  // come from, in place of port 10, which only root may bind for the simulated device.
  void set_port_for_testing(std::uint16_t port) { port_ = port; }

 private:
  void log_error(std::string_view what, int code);
  // Copies the device's reply into the reply frame and logs it.
  LinkReceiveResult accept(const ReceiveResult& got);

  LogSink log_;
  std::uint16_t port_;
  Clock& clock_;
  std::chrono::milliseconds timeout_ = receive_timeout;
  std::optional<SocketLibrary> library_;
  UdpSocket socket_;
  Frame command_{};
  Frame reply_{};
  Frame scratch_{};
};

}  // namespace vexa::link
