#include "link/command_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/readiness.h"

namespace vexa::link {
namespace {

using Clock = std::chrono::steady_clock;

// The address the link talks to. A text that is no IPv4 address names nobody: sends fail and
// every datagram is dropped, so the exchange ends as a missing reply.
std::optional<Endpoint> device_endpoint(std::string_view device_ip, std::uint16_t port) {
  const std::optional<Ipv4Address> address = Ipv4Address::parse(device_ip);
  if (!address) return std::nullopt;
  return Endpoint{*address, port};
}

}  // namespace

CommandLink::CommandLink(LogSink log, std::uint16_t port) : log_(std::move(log)), port_(port) {}

void CommandLink::log_error(std::string_view what, int code) {
  char line[64];
  std::snprintf(line, sizeof line, "%.*s%d\n", static_cast<int>(what.size()), what.data(), code);
  log_(line);
}

unsigned CommandLink::open() {
  close();
  library_ = SocketLibrary::start();
  if (!library_) return open_result::library_failed;
  std::error_code error;
  socket_ = UdpSocket::open(error);
  // Broadcast stays off so a mistyped broadcast address cannot reach every device on the net.
  if (!error) error = socket_.set_broadcast(false);
  if (!error) error = socket_.set_receive_timeout(receive_timeout);
  if (error) {
    close();
    return open_result::socket_failed;
  }
  return open_result::ok;
}

void CommandLink::close() {
  socket_.close();
  library_.reset();
}

unsigned CommandLink::send(std::string_view device_ip) {
  const std::optional<Endpoint> device = device_endpoint(device_ip, port_);
  if (!device) {
    log_error("send failed: ", EDESTADDRREQ);
    return send_result::failed;
  }
  const SendResult sent = socket_.send_to(command_, *device);
  if (sent.error) {
    log_error("send failed: ", sent.error.value());
    return send_result::failed;
  }
  return send_result::ok;
}

unsigned CommandLink::receive(std::string_view device_ip) {
  const std::optional<Endpoint> device = device_endpoint(device_ip, port_);
  const Clock::time_point deadline = Clock::now() + timeout_;
  for (;;) {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      log_error("recv failed with error: ", ETIMEDOUT);
      return receive_result::failed;
    }
    const Readiness readiness =
        wait_readable({&socket_}, std::chrono::ceil<std::chrono::milliseconds>(left));
    if (readiness.error && readiness.error.value() != EINTR) {
      log_error("recv failed with error: ", readiness.error.value());
      return receive_result::failed;
    }
    if (!readiness.is_ready(0)) continue;

    // Read into a scratch frame first: a datagram from a stranger must not touch the reply.
    const ReceiveResult got = socket_.receive_from(scratch_);
    if (got.error) {
      if (got.error.value() == EAGAIN || got.error.value() == EINTR) continue;
      log_error("recv failed with error: ", got.error.value());
      return receive_result::failed;
    }
    // Only the device's address is the reply; its source port is not looked at.
    if (!device || got.from.address != device->address) continue;
    if (got.truncated) {
      log_error("recv failed with error: ", EMSGSIZE);
      return receive_result::failed;
    }
    if (got.length == 0) {
      log_("Connection closed\n");
      return receive_result::ok;
    }
    std::copy_n(scratch_.begin(), got.length, reply_.begin());
    char line[48];
    std::snprintf(line, sizeof line, "Bytes received: %zu\n", got.length);
    log_(line);
    return receive_result::ok;
  }
}

}  // namespace vexa::link
