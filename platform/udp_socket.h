#pragma once
// A move-only owner of one IPv4 UDP socket. Every call reports the operating system's error as
// a std::error_code; nothing throws.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

#include "platform/ipv4_address.h"

namespace vexa {

struct ReceiveResult {
  std::error_code error;
  // The datagram's real length, which may exceed the buffer (see `truncated`). Windows does not
  // tell the real length of a datagram too long for the buffer: there it is one byte more than
  // the buffer holds.
  std::size_t length = 0;
  Endpoint from;
  bool truncated = false;
  // Filled only by receive_with_packet_info on a socket with packet info enabled.
  Ipv4Address destination;
  int interface_index = 0;
};

struct SendResult {
  std::error_code error;
  std::size_t sent = 0;
};

#ifdef _WIN32
// A Winsock SOCKET, which is pointer-sized; INVALID_SOCKET when closed.
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket closed_socket = ~NativeSocket{0};
#else
using NativeSocket = int;
inline constexpr NativeSocket closed_socket = -1;
#endif

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // A new AF_INET/SOCK_DGRAM/IPPROTO_UDP socket; an empty one with `error` set on failure.
  static UdpSocket open(std::error_code& error);

  bool is_open() const { return fd_ != closed_socket; }
  NativeSocket native_handle() const { return fd_; }
  void close();

  std::error_code set_broadcast(bool on);
  std::error_code set_reuse_address(bool on);
  std::error_code set_receive_timeout(std::chrono::milliseconds timeout);
  std::error_code set_blocking(bool blocking);
  // Asks for IP_PKTINFO with every datagram: the address it was sent to and its interface.
  std::error_code enable_packet_info();
  std::error_code bind(const Endpoint& local);
  std::error_code local_endpoint(Endpoint& local) const;

  SendResult send_to(std::span<const std::uint8_t> datagram, const Endpoint& to);
  // Sends with IP_PKTINFO so the datagram leaves from `source` on `interface_index`. Windows
  // (and Wine) take no source address on a send: there the datagram leaves from a socket of the
  // moment bound to `source` and this socket's port.
  SendResult send_from(std::span<const std::uint8_t> datagram, const Endpoint& to,
                       Ipv4Address source, int interface_index);

  // Reads one datagram into `buffer`. A datagram longer than the buffer is reported with
  // `truncated` set and its real length, never as a good read.
  ReceiveResult receive_from(std::span<std::uint8_t> buffer);
  ReceiveResult receive_with_packet_info(std::span<std::uint8_t> buffer);

 private:
  explicit UdpSocket(NativeSocket fd) : fd_(fd) {}
  NativeSocket fd_ = closed_socket;
};

}  // namespace vexa
