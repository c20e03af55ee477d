#pragma once
// The boot server's rules as plain state, with no socket and no clock: it is told each datagram
// that reached one of the server's sockets, each deadline that passed and the stop request,
// always with the time, and answers with what to send, the progress and, at the end, the
// result. The server around it owns the sockets and the waits; tests drive it with made-up
// times.
//
// Every timing rule is a deadline measured from its own event, so datagrams that are ignored
// (DHCP chatter on port 67, a stranger's ACK, a request that arrived on another interface)
// never move one:
//   - before the boot loader has been heard (an accepted BOOTP request or read request), the run
//     gives up when the first-request wait after the trigger has passed: the trigger goes out
//     once more and the result is 5. The wait is 500 ms for a board whose application restarts
//     into the boot loader on the trigger; a board left in its boot loader by a cut-short update
//     asks on its own every few seconds, so its recovery waits longer. Until the boot loader is
//     heard only this wait counts;
//   - a DATA block is sent again 1000 ms after it was last sent without its ACK;
//   - the run stops (result 6) when nothing has been accepted for the silence limit.
// Recover's rules (wait_until_transfer) differ once the BOOTP reply has gone, because a board left
// in its boot loader asks by BOOTP on its own, again and again, whatever becomes of the reply:
// the first-request wait runs on until the transfer starts (the first accepted read request),
// and ends the run with result 6 when no read request followed the reply; BOOTP requests never
// count as life, so once the transfer has started only read requests and ACKs hold off the
// silence limit.
// The host's own link is told as the server samples it. A board that restarts on the trigger
// often takes the link down with it (on a direct cable the host's carrier drops for a second or
// more), and its boot loader asks only once the link is back. So while the link is down the
// first-request wait does not run out; when it comes back the trigger goes out once more and the
// wait starts afresh. Flaps never make the run longer than the silence limit (or the first-request
// wait, when that is the longer) from the first trigger. A link that never drops changes nothing.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "netboot/boot_result.h"
#include "netboot/boot_trigger.h"
#include "platform/ipv4_address.h"
#include "platform/log_sink.h"

namespace vexa::netboot {

using BootClock = std::chrono::steady_clock;
using BootTime = BootClock::time_point;

// The boot loader's unit of waiting: it gets one to answer a trigger. (The server's own waits
// are shorter, so a stop request or a new board is taken promptly: shared_boot_server.h.)
inline constexpr std::chrono::milliseconds wait_slice{500};
// A block is sent again after two such units without its ACK (RFC 1350 section 2 leaves the
// time-out to the sender; the boot loader is built around this one).
inline constexpr std::chrono::milliseconds resend_after = 2 * wait_slice;
inline constexpr std::chrono::seconds default_silence_limit{30};
// How long a triggered board's boot loader has to ask, unless its rules say otherwise.
inline constexpr std::chrono::milliseconds default_first_request_wait = wait_slice;
inline constexpr std::size_t packet_buffer_size = 700;

enum class BootSocket : std::uint8_t { bootp, tftp_listen, trigger, data };

// A datagram as it reached one of the server's sockets.
struct BootArrival {
  BootSocket socket = BootSocket::bootp;
  Endpoint from;
  std::span<const std::uint8_t> bytes;
  int interface_index = 0;  // the interface it arrived on (the BOOTP socket reports it)
};

struct BootSend {
  BootSocket socket = BootSocket::trigger;
  Endpoint to;
  // Valid until the next call into the engine.
  std::span<const std::uint8_t> bytes;
};

struct BootStep {
  // Replace the data socket by a new one on a fresh port before sending (a read request).
  bool new_data_socket = false;
  std::optional<BootSend> send;
  std::optional<unsigned> progress;  // the main bar after an accepted ACK
  std::optional<BootResult> result;  // set once, when the run ends
};

struct BootRules {
  MacAddress mac{};
  Ipv4Address local;        // the server's own address, given to the board as siaddr
  Ipv4Address device;       // the address the board is to take, and the only one served
  int interface_index = 0;  // the interface that holds `local`: BOOTP is taken only there
  std::uint16_t trigger = trigger_port;  // the port the boot trigger goes to
  std::chrono::milliseconds silence_limit = default_silence_limit;
  // From the trigger to the boot loader's first request; past it the run gives up (result 5).
  std::chrono::milliseconds first_request_wait = default_first_request_wait;
  // Recover's: the wait above runs until the transfer starts (see the top of this file).
  bool wait_until_transfer = false;
};

class BootTransfer {
 public:
  // `image` must outlive the transfer.
  BootTransfer(const BootRules& rules, std::span<const std::uint8_t> image, LogSink log = {});

  // Sends the first boot trigger; everything else is measured from here.
  BootStep start(BootTime now);
  BootStep on_datagram(const BootArrival& arrival, BootTime now);
  // Call when `now` has reached deadline(); an early call changes nothing.
  BootStep on_deadline(BootTime now);
  // The stop request: nothing more is sent and the run ends with result 6, unless it has ended.
  BootStep on_stop();
  // No data socket could be made for the last read request: the transfer is abandoned, and the
  // board's next read request starts it again.
  void on_data_socket_failed();
  // The host's side of the link as last sampled: usable (up, with carrier and the local address)
  // or not. Only a change does anything; one back while the boot loader is awaited sends the
  // trigger again.
  BootStep on_local_link(bool usable, BootTime now);
  // A boot loader of another MAC asked (the sessions route its request to no board): kept, the
  // first one, while this board's own boot loader has not been heard. Nothing is answered.
  void on_other_boot_loader(const MacAddress& mac);

  // The next time on_deadline() must be called; BootTime::max() once the run has ended.
  BootTime deadline() const;
  bool finished() const { return end_ != BootEnd::running; }
  BootEnd end() const { return end_; }
  std::optional<BootResult> result() const;

  bool heard_boot_loader() const { return heard_; }
  // Only the first-request wait runs yet (see the top of this file).
  bool awaiting_first_request() const { return awaiting_first(); }
  // Its first-request wait (see the top of this file) ends at `now` or has ended.
  bool first_request_wait_over(BootTime now) const { return awaiting_first() && now >= deadline(); }
  bool transferring() const { return client_.has_value(); }
  std::uint32_t block() const { return block_; }
  unsigned resent_blocks() const { return resent_blocks_; }
  // The blocks the board acknowledged since its last read request.
  std::uint32_t acknowledged_blocks() const { return acknowledged_blocks_; }
  // The board's BOOTP request was answered: it has left its firmware for the boot loader.
  bool answered_bootp() const { return answered_bootp_; }
  const std::optional<MacAddress>& other_boot_loader() const { return other_boot_loader_; }
  // The first address a read request was ignored from (not the device's).
  const std::optional<Ipv4Address>& foreign_read_request() const { return foreign_read_request_; }

 private:
  BootStep on_bootp(const BootArrival& arrival, BootTime now);
  BootStep on_tftp_listen(const BootArrival& arrival, BootTime now);
  BootStep on_data(const BootArrival& arrival, BootTime now);
  BootStep send_trigger();
  BootStep send_block(BootTime now);
  BootStep finish(BootEnd end, BootResult result);
  void accepted(BootTime now) { last_accepted_ = now; }
  // Only the first-request wait counts yet: until the boot loader is heard, or with Recover's
  // rules until its transfer starts.
  bool awaiting_first() const {
    return !finished() && (rules_.wait_until_transfer ? !read_accepted_ : !heard_);
  }
  // The end of the first-request wait, and the bound that flaps of the local link cannot pass.
  BootTime first_request_deadline() const;
  BootTime flap_bound() const;
  void log(const std::string& line) const {
    if (log_) log_("boot server: " + line + "\n");
  }

  BootRules rules_;
  std::span<const std::uint8_t> image_;
  LogSink log_;
  std::array<std::uint8_t, packet_buffer_size> packet_{};

  BootTime first_triggered_at_{};
  BootTime triggered_at_{};  // the last trigger the first-request wait runs from
  bool local_link_usable_ = true;
  BootTime last_accepted_{};
  BootTime block_sent_at_{};
  bool heard_ = false;
  bool read_accepted_ = false;
  std::uint32_t block_ = 0;
  std::optional<Endpoint> client_;  // the transfer's peer (RFC 1350 transfer identifier)
  unsigned resent_blocks_ = 0;
  std::uint32_t acknowledged_blocks_ = 0;
  bool answered_bootp_ = false;
  std::optional<MacAddress> other_boot_loader_;
  std::optional<Ipv4Address> foreign_read_request_;
  BootEnd end_ = BootEnd::running;
};

}  // namespace vexa::netboot
