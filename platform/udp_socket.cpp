/*
 * Implements the UDP socket on POSIX calls, with fd_ as the one piece of state and -1 meaning
 * closed. Endpoints are converted to and from sockaddr_in at the edge of each call, and failures
 * come back as errno wrapped in an error code. The packet-info calls carry the local address and
 * interface in a control message beside the datagram. Its arrival on receives depends on
 * enable_packet_info() having been called first.
 */
#include "platform/udp_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vexa {
namespace {

// Call it directly after the failed call, since another library call may overwrite errno.
std::error_code last_error() {
  return {errno, std::system_category()};
}

// The port is converted to network order here, while network_order() supplies the address already
// in that form.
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

template <typename T>
std::error_code set_option(int fd, int level, int name, const T& value) {
  if (setsockopt(fd, level, name, &value, sizeof value) != 0) return last_error();
  return {};
}

// The sockaddr family of calls takes a generic pointer to an IPv4 address structure.
sockaddr* as_generic(sockaddr_in* address) {
  return reinterpret_cast<sockaddr*>(address);
}
const sockaddr* as_generic(const sockaddr_in* address) {
  return reinterpret_cast<const sockaddr*>(address);
}

}  // namespace

UdpSocket::~UdpSocket() {
  close();
}

// The source is left at -1, so just one object closes the descriptor.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this test a self-move would close the socket it is meant to keep.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UdpSocket UdpSocket::open(std::error_code& error) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  error = fd < 0 ? last_error() : std::error_code{};
  return UdpSocket{fd};
}

void UdpSocket::close() {
  // fd_ is set to -1 before the system call runs, so closing again has no effect.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::error_code UdpSocket::set_broadcast(bool on) {
  return set_option(fd_, SOL_SOCKET, SO_BROADCAST, int{on});
}

std::error_code UdpSocket::set_reuse_address(bool on) {
  return set_option(fd_, SOL_SOCKET, SO_REUSEADDR, int{on});
}

std::error_code UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  // The remainder goes into microseconds, which must stay below one million: 1500 ms becomes 1 s
  // and 500000 us. A timeout of 0 means waiting without limit.
  value.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  return set_option(fd_, SOL_SOCKET, SO_RCVTIMEO, value);
}

std::error_code UdpSocket::set_blocking(bool blocking) {
  // The current flags are read first so that only O_NONBLOCK changes and the others survive.
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0) return last_error();
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  if (fcntl(fd_, F_SETFL, wanted) != 0) return last_error();
  return {};
}

std::error_code UdpSocket::enable_packet_info() {
  return set_option(fd_, IPPROTO_IP, IP_PKTINFO, int{1});
}

std::error_code UdpSocket::bind(const Endpoint& local) {
  const sockaddr_in address = to_sockaddr(local);
  if (::bind(fd_, as_generic(&address), sizeof address) != 0) return last_error();
  return {};
}

std::error_code UdpSocket::local_endpoint(Endpoint& local) const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd_, as_generic(&address), &length) != 0) return last_error();
  local = from_sockaddr(address);
  return {};
}

SendResult UdpSocket::send_to(std::span<const std::uint8_t> datagram, const Endpoint& to) {
  const sockaddr_in address = to_sockaddr(to);
  const ssize_t sent =
      ::sendto(fd_, datagram.data(), datagram.size(), 0, as_generic(&address), sizeof address);
  if (sent < 0) return {last_error(), 0};
  return {{}, static_cast<std::size_t>(sent)};
}

SendResult UdpSocket::send_from(std::span<const std::uint8_t> datagram, const Endpoint& to,
                                Ipv4Address source, int interface_index) {
  sockaddr_in address = to_sockaddr(to);
  // iovec has no const form, hence the cast; sendmsg only reads the bytes.
  iovec part{const_cast<std::uint8_t*>(datagram.data()), datagram.size()};
  // Aligned for cmsghdr because the CMSG macros place a header at its start. CMSG_SPACE counts the
  // trailing padding, whereas cmsg_len below takes CMSG_LEN, which does not.
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = sizeof address;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  // CMSG_FIRSTHDR looks at msg_control and msg_controllen, so both must be set before it; with too
  // small a length it yields null.
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_ifindex = interface_index;
  // On a send, ipi_spec_dst is the source address, despite its name.
  info.ipi_spec_dst.s_addr = source.network_order();
  // Copied bytewise because CMSG_DATA need not be aligned for in_pktinfo.
  std::memcpy(CMSG_DATA(header), &info, sizeof info);
  const ssize_t sent = ::sendmsg(fd_, &message, 0);
  if (sent < 0) return {last_error(), 0};
  return {{}, static_cast<std::size_t>(sent)};
}

ReceiveResult UdpSocket::receive_from(std::span<std::uint8_t> buffer) {
  ReceiveResult result;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // MSG_TRUNC makes the call return the datagram's real length even when it did not fit.
  const ssize_t received =
      ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, as_generic(&address), &length);
  if (received < 0) {
    result.error = last_error();
    return result;
  }
  result.length = static_cast<std::size_t>(received);
  // A 1500-byte datagram read into 512 bytes gives length 1500 and truncated set, with only 512
  // bytes in the buffer. Callers must not use length as the count of valid bytes before checking
  // truncated.
  result.truncated = result.length > buffer.size();
  result.from = from_sockaddr(address);
  return result;
}

ReceiveResult UdpSocket::receive_with_packet_info(std::span<std::uint8_t> buffer) {
  ReceiveResult result;
  sockaddr_in address{};
  iovec part{buffer.data(), buffer.size()};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = sizeof address;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  // The flag passed in makes the return value the real length; the one read back from msg_flags
  // says whether the datagram was cut.
  const ssize_t received = ::recvmsg(fd_, &message, MSG_TRUNC);
  if (received < 0) {
    result.error = last_error();
    return result;
  }
  result.length = static_cast<std::size_t>(received);
  result.truncated = (message.msg_flags & MSG_TRUNC) != 0;
  result.from = from_sockaddr(address);
  // If no IP_PKTINFO message came along, destination and interface_index keep their defaults and
  // the read still succeeds.
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
      in_pktinfo info{};
      std::memcpy(&info, CMSG_DATA(header), sizeof info);
      // ipi_addr is the destination address from the datagram's header, so for a broadcast it is
      // the broadcast address and not the interface's own.
      result.destination = Ipv4Address::from_network_order(info.ipi_addr.s_addr);
      result.interface_index = info.ipi_ifindex;
    }
  }
  return result;
}

}  // namespace vexa
