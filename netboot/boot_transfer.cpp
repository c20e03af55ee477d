#include "netboot/boot_transfer.h"

#include <algorithm>
#include <string>

#include "netboot/bootp.h"
#include "netboot/tftp.h"
#include "platform/mac_address.h"

namespace vexa::netboot {

BootTransfer::BootTransfer(const BootRules& rules, std::span<const std::uint8_t> image, LogSink log)
    : rules_(rules), image_(image), log_(std::move(log)) {}

BootStep BootTransfer::start(BootTime now) {
  first_triggered_at_ = now;
  triggered_at_ = now;
  last_accepted_ = now;
  log("boot trigger sent to " + to_string(trigger_destination(rules_.device, rules_.trigger)));
  return send_trigger();
}

BootStep BootTransfer::send_trigger() {
  const MagicPacket trigger = magic_packet(boot_trigger_preamble, rules_.mac);
  std::copy(trigger.begin(), trigger.end(), packet_.begin());
  BootStep step;
  step.send = BootSend{BootSocket::trigger, trigger_destination(rules_.device, rules_.trigger),
                       std::span<const std::uint8_t>(packet_.data(), trigger.size())};
  return step;
}

BootStep BootTransfer::send_block(BootTime now) {
  block_sent_at_ = now;
  const std::size_t length = tftp::put_data(packet_, block_, image_);
  BootStep step;
  step.send =
      BootSend{BootSocket::data, *client_, std::span<const std::uint8_t>(packet_.data(), length)};
  return step;
}

BootStep BootTransfer::finish(BootEnd end, BootResult result) {
  end_ = end;
  BootStep step;
  step.result = result;
  return step;
}

std::optional<BootResult> BootTransfer::result() const {
  switch (end_) {
    case BootEnd::running:
      return std::nullopt;
    case BootEnd::last_ack:
      return BootResult::ok;
    case BootEnd::gave_up:
      return BootResult::no_boot_loader;
    case BootEnd::stopped:
    case BootEnd::fell_silent:
      break;
    // The server's own ends, before any transfer began: an engine is never told of them.
    case BootEnd::image_unreadable:
    case BootEnd::image_too_big:
    case BootEnd::no_memory:
    case BootEnd::image_short:
    case BootEnd::no_socket_library:
    case BootEnd::sockets_failed:
      break;
  }
  return BootResult::stopped;
}

BootTime BootTransfer::deadline() const {
  if (finished()) return BootTime::max();
  // Until the boot loader is heard only the first-request wait counts; the silence limit guards
  // the boot once it has begun.
  if (awaiting_first()) return first_request_deadline();
  BootTime next = last_accepted_ + rules_.silence_limit;
  if (transferring()) next = std::min(next, block_sent_at_ + resend_after);
  return next;
}

BootTime BootTransfer::flap_bound() const {
  return first_triggered_at_ + std::max(rules_.silence_limit, rules_.first_request_wait);
}

BootTime BootTransfer::first_request_deadline() const {
  if (!local_link_usable_) return flap_bound();
  return std::min(triggered_at_ + rules_.first_request_wait, flap_bound());
}

BootStep BootTransfer::on_deadline(BootTime now) {
  if (finished()) return {};
  if (awaiting_first()) {
    if (now < first_request_deadline()) return {};
    if (!local_link_usable_) {
      // Nothing can reach the board: a trigger now would be lost with the rest.
      log("the local link stayed down: no boot loader could answer");
      return heard_ ? finish(BootEnd::fell_silent, BootResult::stopped)
                    : finish(BootEnd::gave_up, BootResult::no_boot_loader);
    }
    if (heard_) {
      // Recover's rules: the board took the BOOTP reply but read nothing from this server.
      log("no read request came after the BOOTP reply");
      return finish(BootEnd::fell_silent, BootResult::stopped);
    }
    log("no boot loader answered; boot trigger sent once more");
    BootStep step = send_trigger();
    step.result = finish(BootEnd::gave_up, BootResult::no_boot_loader).result;
    return step;
  }
  if (now >= last_accepted_ + rules_.silence_limit) {
    log("the main board fell silent");
    return finish(BootEnd::fell_silent, BootResult::stopped);
  }
  if (transferring() && now >= block_sent_at_ + resend_after) {
    ++resent_blocks_;  // the block or its ACK was lost
    return send_block(now);
  }
  return {};
}

BootStep BootTransfer::on_stop() {
  if (finished()) return {};
  log("stopped before the transfer ended");
  return finish(BootEnd::stopped, BootResult::stopped);
}

void BootTransfer::on_data_socket_failed() {
  log("no data socket could be opened on " + rules_.local.to_string());
  client_.reset();
}

BootStep BootTransfer::on_local_link(bool usable, BootTime now) {
  if (finished() || usable == local_link_usable_) return {};
  local_link_usable_ = usable;
  if (!awaiting_first()) return {};
  if (!usable) {
    log("the local link went down: waiting for it to come back");
    return {};
  }
  triggered_at_ = now;
  log("the local link is back; boot trigger sent once more");
  return send_trigger();
}

void BootTransfer::on_other_boot_loader(const MacAddress& mac) {
  if (finished() || heard_ || other_boot_loader_) return;
  other_boot_loader_ = mac;
  log("a boot loader with another MAC asked: " + hyphenated(mac));
}

BootStep BootTransfer::on_datagram(const BootArrival& arrival, BootTime now) {
  if (finished()) return {};
  switch (arrival.socket) {
    case BootSocket::bootp:
      return on_bootp(arrival, now);
    case BootSocket::tftp_listen:
      return on_tftp_listen(arrival, now);
    case BootSocket::data:
      return on_data(arrival, now);
    case BootSocket::trigger:
      break;  // the trigger socket only sends
  }
  return {};
}

// Every request from the board's boot loader is answered, also during a transfer (the board
// may have restarted); nothing else on port 67 is, and only the interface that holds the local
// address counts, so a board on another network is never given this one's address.
BootStep BootTransfer::on_bootp(const BootArrival& arrival, BootTime now) {
  if (arrival.interface_index != rules_.interface_index) return {};
  // A short request is judged and answered as if zeros followed it, never stale bytes.
  const std::size_t length = std::min(arrival.bytes.size(), bootp::message_size);
  std::copy_n(arrival.bytes.begin(), length, packet_.begin());
  std::fill(packet_.begin() + static_cast<std::ptrdiff_t>(length),
            packet_.begin() + bootp::message_size, std::uint8_t{0});
  const std::span<std::uint8_t, bootp::message_size> message(packet_.data(), bootp::message_size);
  if (!bootp::is_boot_loader_request(message, rules_.mac)) return {};
  heard_ = true;
  answered_bootp_ = true;
  // A board in its boot loader asks again whatever became of the reply: with Recover's rules
  // that is no sign of a transfer going on.
  if (!rules_.wait_until_transfer) accepted(now);
  bootp::make_reply(message, rules_.device, rules_.local);
  log("BOOTP request answered: " + rules_.device.to_string() + ", \"firmware.bin\"");
  // The board has no address yet: the reply goes to the limited broadcast address, at the
  // port the request came from (RFC 951 section 4).
  BootStep step;
  step.send = BootSend{BootSocket::bootp,
                       {Ipv4Address::limited_broadcast(), arrival.from.port},
                       std::span<const std::uint8_t>(message)};
  return step;
}

BootStep BootTransfer::on_tftp_listen(const BootArrival& arrival, BootTime now) {
  BootStep step;
  if (!tftp::is_read_request(arrival.bytes)) {
    // Only read requests are served; a transfer under way goes on.
    step.send = BootSend{BootSocket::tftp_listen, arrival.from, tftp::rrq_only_error};
    return step;
  }
  // Only the board being booted is served (RFC 1350 section 4: the transfer is tied to the
  // requester's address and port).
  if (arrival.from.address != rules_.device) {
    if (!foreign_read_request_) foreign_read_request_ = arrival.from.address;
    // Recover is told the address to serve; a board asking from another one most often means
    // it was told the wrong one.
    log(rules_.wait_until_transfer
            ? "read request from " + arrival.from.address.to_string() +
                  " ignored: is --device-ip right?"
            : "read request from " + to_string(arrival.from) + " ignored: not the device");
    return step;
  }
  heard_ = true;
  read_accepted_ = true;
  accepted(now);
  client_ = arrival.from;
  block_ = 1;
  acknowledged_blocks_ = 0;
  log("read request from " + to_string(arrival.from) + ": serving " +
      std::to_string(image_.size()) + " bytes");
  step = send_block(now);
  step.new_data_socket = true;  // a new transfer identifier for every read request
  return step;
}

BootStep BootTransfer::on_data(const BootArrival& arrival, BootTime now) {
  // ACKs count only from the transfer's own peer, and only for the block in flight; a repeated
  // ACK of the previous block changes nothing, not even a deadline.
  if (!client_ || arrival.from != *client_ || !tftp::is_ack_of(arrival.bytes, block_)) return {};
  accepted(now);
  acknowledged_blocks_ = block_;
  const unsigned progress = tftp::block_progress(block_, image_.size());
  BootStep step;
  if (tftp::is_last_block(block_, image_.size())) {
    log("the last block was acknowledged");
    step = finish(BootEnd::last_ack, BootResult::ok);
  } else {
    ++block_;
    step = send_block(now);
  }
  step.progress = progress;
  return step;
}

}  // namespace vexa::netboot
