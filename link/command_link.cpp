#include "link/command_link.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "platform/error_text.h"

namespace vexa::link {

CommandLink::CommandLink(LogSink log, std::uint16_t port, Clock& clock)
    : log_(std::move(log)), port_(port), clock_(clock) {}

void CommandLink::set_receive_timeout_for_testing(std::chrono::milliseconds timeout) {
  timeout_ = timeout;
  if (socket_.is_open()) socket_.set_receive_timeout(timeout_);
}

// The number is the system's own error code; its meaning follows, so that a reader of the log
// need not look it up: "recv failed with error: 110 (Connection timed out)".
void CommandLink::log_error(std::string_view what, int code) {
  if (!log_) return;
  log_(std::string(what) + std::to_string(code) + " (" + error_text(code) + ")\n");
}

LinkOpenResult CommandLink::open() {
  close();
  library_ = SocketLibrary::start();
  if (!library_) return LinkOpenResult::library_failed;
  std::error_code error;
  socket_ = UdpSocket::open(error);
  // Broadcast stays off so a mistyped broadcast address cannot reach every device on the net.
  if (!error) error = socket_.set_broadcast(false);
  // The link's own window, which a test may have shortened before the link was opened.
  if (!error) error = socket_.set_receive_timeout(timeout_);
  if (error) {
    close();
    return LinkOpenResult::socket_failed;
  }
  return LinkOpenResult::ok;
}

void CommandLink::close() {
  socket_.close();
  library_.reset();
}

LinkSendResult CommandLink::send(Ipv4Address device) {
  const SendResult sent = socket_.send_to(command_, Endpoint{device, port_});
  if (sent.error) {
    log_error("send failed: ", sent.error.value());
    return LinkSendResult::failed;
  }
  return LinkSendResult::ok;
}

// The fast path is one blocking read bounded by the socket's receive time-out, so an exchange
// costs no more system calls than the send and the read, and one clock read (the window's
// start): a datagram from the first read came inside the window, which the time-out bounded.
// Only when a stranger's datagram (or a signal) cuts a read short is the clock read again and
// the time-out shortened to what is left of the one window, and put back once the exchange is
// over.
LinkReceiveResult CommandLink::receive(Ipv4Address device) {
  const Clock::time_point opened = clock_.now();
  const ReplyWindow window(device, opened, timeout_);
  bool shortened = false;
  const auto finish = [&](LinkReceiveResult result) {
    if (shortened) socket_.set_receive_timeout(timeout_);
    return result;
  };
  const auto fail = [&](int code) {
    log_error("recv failed with error: ", code);
    return finish(LinkReceiveResult::failed);
  };
  for (;;) {
    // Read into a scratch frame first: a datagram from a stranger must not touch the reply.
    const ReceiveResult got = socket_.receive_from(scratch_);
    if (got.error) {
      const int code = got.error.value();
      // The socket's time-out is what is left of the window: when it runs out, so has the window.
      if (code == EAGAIN || code == EWOULDBLOCK) return fail(ETIMEDOUT);
      if (code != EINTR) return fail(code);
    } else {
      const Clock::time_point read_at = shortened ? clock_.now() : opened;
      switch (window.on_datagram(got.from, got.length, got.truncated, read_at)) {
        case WindowVerdict::reply:
          return finish(accept(got));
        case WindowVerdict::too_long:
          return fail(EMSGSIZE);
        case WindowVerdict::timed_out:
          return fail(ETIMEDOUT);
        case WindowVerdict::ignored:
          break;
      }
    }
    const Clock::time_point now = clock_.now();
    if (window.over(now)) return fail(ETIMEDOUT);
    socket_.set_receive_timeout(std::chrono::ceil<std::chrono::milliseconds>(window.left(now)));
    shortened = true;
  }
}

LinkReceiveResult CommandLink::accept(const ReceiveResult& got) {
  if (got.length == 0) {
    if (log_) log_("Connection closed\n");
    return LinkReceiveResult::ok;
  }
  std::copy_n(scratch_.begin(), got.length, reply_.begin());
  // A line per reply, built only when someone reads the lines (an empty sink: neither -v nor
  // --log).
  if (!log_) return LinkReceiveResult::ok;
  char line[48];
  std::snprintf(line, sizeof line, "Bytes received: %zu\n", got.length);
  log_(line);
  return LinkReceiveResult::ok;
}

}  // namespace vexa::link
