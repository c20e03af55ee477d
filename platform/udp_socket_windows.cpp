// The Winsock side of UdpSocket. Where Windows differs from the POSIX sockets the core was
// written against, the difference stays here: errors come from WSAGetLastError (mapped, see
// winsock_error.h), the receive time-out is a DWORD of milliseconds, a datagram too long for
// the buffer fails the read with WSAEMSGSIZE instead of telling its length, the arriving
// interface comes from WSARecvMsg, and a send cannot choose its source address.

// Winsock's headers in the order they build on each other.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <mswsock.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/udp_socket.h"
#include "platform/winsock_error.h"

namespace vexa {
namespace {

// Stops Windows from failing the next receive with WSAECONNRESET after a datagram drew an ICMP
// "port unreachable": on a UDP socket that report belongs to an earlier send and means nothing
// to the exchange that follows. Mingw's headers do not name the control code.
constexpr DWORD udp_connection_reset = IOC_IN | IOC_VENDOR | 12;

// Winsock started once for the whole process, before its first socket, and cleaned up at exit.
class ProcessWinsock {
 public:
  ProcessWinsock() : started_(WSAStartup(MAKEWORD(2, 2), &data_) == 0) {}
  ~ProcessWinsock() {
    if (started_) WSACleanup();
  }
  ProcessWinsock(const ProcessWinsock&) = delete;
  ProcessWinsock& operator=(const ProcessWinsock&) = delete;

 private:
  WSADATA data_{};
  bool started_;
};

SOCKET handle(NativeSocket socket) {
  return static_cast<SOCKET>(socket);
}

sockaddr_in to_sockaddr(const Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = endpoint.address.network_order();
  return address;
}

Endpoint from_sockaddr(const sockaddr_in& address) {
  return {Ipv4Address::from_network_order(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

sockaddr* as_generic(sockaddr_in* address) {
  return reinterpret_cast<sockaddr*>(address);
}
const sockaddr* as_generic(const sockaddr_in* address) {
  return reinterpret_cast<const sockaddr*>(address);
}

template <typename T>
std::error_code set_option(NativeSocket socket, int level, int name, const T& value) {
  if (setsockopt(handle(socket), level, name, reinterpret_cast<const char*>(&value),
                 sizeof value) != 0) {
    return last_winsock_error();
  }
  return {};
}

int length_of(std::size_t size) {
  return static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
}

// WSARecvMsg is reached through a pointer the provider hands out; it is the same for every
// socket of the process, so it is asked for once.
LPFN_WSARECVMSG receive_message_function(SOCKET socket) {
  static const LPFN_WSARECVMSG function = [socket] {
    LPFN_WSARECVMSG found = nullptr;
    GUID id = WSAID_WSARECVMSG;
    DWORD bytes = 0;
    if (WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &found, sizeof found,
                 &bytes, nullptr, nullptr) != 0) {
      return LPFN_WSARECVMSG{nullptr};
    }
    return found;
  }();
  return function;
}

}  // namespace

UdpSocket::~UdpSocket() {
  close();
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, closed_socket)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, closed_socket);
  }
  return *this;
}

UdpSocket UdpSocket::open(std::error_code& error) {
  static const ProcessWinsock winsock;
  // Not inherited by child processes, like SOCK_CLOEXEC. Overlapped as socket() makes them:
  // without it SO_RCVTIMEO does not bound a blocking receive.
  const SOCKET socket = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) {
    error = last_winsock_error();
    return UdpSocket{};
  }
  error.clear();
  UdpSocket opened{static_cast<NativeSocket>(socket)};
  // Best effort: a stack without the control (Wine's) has no such reports to switch off.
  BOOL report = FALSE;
  DWORD bytes = 0;
  WSAIoctl(socket, udp_connection_reset, &report, sizeof report, nullptr, 0, &bytes, nullptr,
           nullptr);
  return opened;
}

void UdpSocket::close() {
  if (fd_ != closed_socket) ::closesocket(handle(std::exchange(fd_, closed_socket)));
}

std::error_code UdpSocket::set_broadcast(bool on) {
  return set_option(fd_, SOL_SOCKET, SO_BROADCAST, BOOL{on});
}

std::error_code UdpSocket::set_reuse_address(bool on) {
  return set_option(fd_, SOL_SOCKET, SO_REUSEADDR, BOOL{on});
}

std::error_code UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  // Milliseconds in a DWORD; a POSIX timeval here would read as 0, which means "for ever".
  const auto count = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0,
                                                                std::numeric_limits<DWORD>::max());
  return set_option(fd_, SOL_SOCKET, SO_RCVTIMEO, static_cast<DWORD>(count));
}

std::error_code UdpSocket::set_blocking(bool blocking) {
  // FIONBIO is an unsigned control code that ioctlsocket takes as a long.
  constexpr long set_non_blocking = static_cast<long>(static_cast<unsigned long>(FIONBIO));
  u_long non_blocking = blocking ? 0 : 1;
  if (ioctlsocket(handle(fd_), set_non_blocking, &non_blocking) != 0) return last_winsock_error();
  return {};
}

std::error_code UdpSocket::enable_packet_info() {
  return set_option(fd_, IPPROTO_IP, IP_PKTINFO, DWORD{1});
}

std::error_code UdpSocket::bind(const Endpoint& local) {
  const sockaddr_in address = to_sockaddr(local);
  if (::bind(handle(fd_), as_generic(&address), sizeof address) != 0) return last_winsock_error();
  return {};
}

std::error_code UdpSocket::local_endpoint(Endpoint& local) const {
  sockaddr_in address{};
  int length = sizeof address;
  if (getsockname(handle(fd_), as_generic(&address), &length) != 0) return last_winsock_error();
  local = from_sockaddr(address);
  return {};
}

SendResult UdpSocket::send_to(std::span<const std::uint8_t> datagram, const Endpoint& to) {
  const sockaddr_in address = to_sockaddr(to);
  const int sent = ::sendto(handle(fd_), reinterpret_cast<const char*>(datagram.data()),
                            length_of(datagram.size()), 0, as_generic(&address), sizeof address);
  if (sent == SOCKET_ERROR) return {last_winsock_error(), 0};
  return {{}, static_cast<std::size_t>(sent)};
}

// Windows takes IP_PKTINFO on receives only (Wine ignores it on a send), so the source address
// is chosen by binding: a socket of the moment on `source` and this socket's own port, which
// sharing the port with this socket needs SO_REUSEADDR on both. A limited broadcast from a
// socket bound to an interface's address leaves by that interface.
SendResult UdpSocket::send_from(std::span<const std::uint8_t> datagram, const Endpoint& to,
                                Ipv4Address source, int /*interface_index*/) {
  Endpoint own;
  if (const std::error_code error = local_endpoint(own)) return {error, 0};
  std::error_code error;
  UdpSocket sender = UdpSocket::open(error);
  if (!error) error = sender.set_broadcast(true);
  if (!error) error = sender.set_reuse_address(true);
  if (!error) error = sender.bind({source, own.port});
  if (error) return {error, 0};
  return sender.send_to(datagram, to);
}

ReceiveResult UdpSocket::receive_from(std::span<std::uint8_t> buffer) {
  ReceiveResult result;
  sockaddr_in address{};
  int length = sizeof address;
  const int received = ::recvfrom(handle(fd_), reinterpret_cast<char*>(buffer.data()),
                                  length_of(buffer.size()), 0, as_generic(&address), &length);
  if (received == SOCKET_ERROR) {
    const int code = WSAGetLastError();
    // Too long for the buffer: the rest is lost and its length untold, but the sender is known.
    if (code != WSAEMSGSIZE) {
      result.error = winsock_error(code);
      return result;
    }
    result.length = buffer.size() + 1;
    result.truncated = true;
  } else {
    result.length = static_cast<std::size_t>(received);
  }
  result.from = from_sockaddr(address);
  return result;
}

ReceiveResult UdpSocket::receive_with_packet_info(std::span<std::uint8_t> buffer) {
  ReceiveResult result;
  const LPFN_WSARECVMSG receive_message = receive_message_function(handle(fd_));
  if (receive_message == nullptr) {
    result.error = winsock_error(WSAEOPNOTSUPP);
    return result;
  }
  sockaddr_in address{};
  WSABUF part{static_cast<ULONG>(length_of(buffer.size())), reinterpret_cast<char*>(buffer.data())};
  alignas(WSACMSGHDR) std::array<char, 64> control{};
  WSAMSG message{};
  message.name = as_generic(&address);
  message.namelen = sizeof address;
  message.lpBuffers = &part;
  message.dwBufferCount = 1;
  message.Control = {static_cast<ULONG>(control.size()), control.data()};
  DWORD received = 0;
  if (receive_message(handle(fd_), &message, &received, nullptr, nullptr) == SOCKET_ERROR) {
    const int code = WSAGetLastError();
    if (code != WSAEMSGSIZE) {
      result.error = winsock_error(code);
      return result;
    }
    received = static_cast<DWORD>(buffer.size() + 1);
  }
  result.length = received;
  result.truncated = received > buffer.size() || (message.dwFlags & MSG_TRUNC) != 0;
  if (result.truncated) result.length = std::max<std::size_t>(result.length, buffer.size() + 1);
  result.from = from_sockaddr(address);
  for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); header != nullptr;
       header = WSA_CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
      IN_PKTINFO info{};
      std::memcpy(&info, WSA_CMSG_DATA(header), sizeof info);
      result.destination = Ipv4Address::from_network_order(info.ipi_addr.s_addr);
      result.interface_index = static_cast<int>(info.ipi_ifindex);
    }
  }
  return result;
}

}  // namespace vexa
