#include "link/command_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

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

void CommandLink::set_receive_timeout_for_testing(std::chrono::milliseconds timeout) {
  timeout_ = timeout;
  if (socket_.is_open()) socket_.set_receive_timeout(timeout_);
}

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

// The fast path is one blocking read bounded by the socket's receive time-out, so an exchange
// costs no more system calls than the send and the read. Only when a stranger's datagram (or a
// signal) cuts a read short is the time-out shortened to what is left of the one window.
unsigned CommandLink::receive(std::string_view device_ip) {
  const std::optional<Endpoint> device = device_endpoint(device_ip, port_);
  const Clock::time_point deadline = Clock::now() + timeout_;
  bool shortened = false;
  const auto finish = [&](unsigned result) {
    if (shortened) socket_.set_receive_timeout(timeout_);
    return result;
  };
  for (;;) {
    // Read into a scratch frame first: a datagram from a stranger must not touch the reply.
    const ReceiveResult got = socket_.receive_from(scratch_);
    if (got.error) {
      const int code = got.error.value();
      if (code == EAGAIN || code == EWOULDBLOCK) {
        log_error("recv failed with error: ", ETIMEDOUT);
        return finish(receive_result::failed);
      }
      if (code != EINTR) {
        log_error("recv failed with error: ", code);
        return finish(receive_result::failed);
      }
    } else if (device && got.from.address == device->address) {
      // Only the device's address is the reply; its source port is not looked at.
      return finish(accept(got));
    }
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      log_error("recv failed with error: ", ETIMEDOUT);
      return finish(receive_result::failed);
    }
    socket_.set_receive_timeout(std::chrono::ceil<std::chrono::milliseconds>(left));
    shortened = true;
  }
}

unsigned CommandLink::accept(const ReceiveResult& got) {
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

}  // namespace vexa::link
