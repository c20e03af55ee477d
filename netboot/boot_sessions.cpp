#include "netboot/boot_sessions.h"

#include <algorithm>
#include <array>

#include "netboot/bootp.h"
#include "netboot/tftp.h"

namespace vexa::netboot {

std::optional<SessionStep> BootSessions::add(SessionId id, const BoardRules& rules,
                                             std::span<const std::uint8_t> image, BootTime now,
                                             LogSink log) {
  const bool clashes = std::any_of(sessions_.begin(), sessions_.end(), [&](const Session& s) {
    return s.id == id || s.rules.mac == rules.mac || s.rules.device == rules.device;
  });
  if (clashes) return std::nullopt;
  BootRules single;
  single.mac = rules.mac;
  single.local = shared_.local;
  single.device = rules.device;
  single.interface_index = shared_.interface_index;
  single.trigger = shared_.trigger;
  single.silence_limit = rules.silence_limit;
  single.first_request_wait = rules.first_request_wait;
  single.wait_until_transfer = rules.wait_until_transfer;
  sessions_.push_back({id, rules, std::make_unique<BootTransfer>(single, image, std::move(log))});
  return SessionStep{id, sessions_.back().transfer->start(now)};
}

SessionStep BootSessions::on_datagram(const BootArrival& arrival,
                                      std::optional<SessionId> data_owner, BootTime now) {
  Session* session = nullptr;
  switch (arrival.socket) {
    case BootSocket::bootp:
      session = by_mac(arrival.bytes);
      if (session == nullptr) show_other_boot_loader(arrival);
      break;
    case BootSocket::tftp_listen:
      session = by_address(arrival.from.address);
      if (session != nullptr) break;
      // A request from no board's address: only a read request goes unanswered, as a board's
      // engine refuses every other request with an ERROR.
      if (!tftp::is_read_request(arrival.bytes)) {
        SessionStep refused;
        refused.step.send = BootSend{BootSocket::tftp_listen, arrival.from, tftp::rrq_only_error};
        return refused;
      }
      // Every board's engine is shown the read request it would not serve, so its log says so
      // (a board that took another address than the one it was given is found that way). An
      // engine only logs a read request from another address: it answers nothing and moves no
      // deadline.
      for (Session& each : sessions_) {
        static_cast<void>(each.transfer->on_datagram(arrival, now));
      }
      return {};
    case BootSocket::data:
      if (data_owner) session = find_session(*data_owner);
      break;
    case BootSocket::trigger:
      break;
  }
  if (session == nullptr) return {};
  return {session->id, session->transfer->on_datagram(arrival, now)};
}

std::vector<SessionStep> BootSessions::on_deadline(BootTime now) {
  std::vector<SessionStep> steps;
  for (Session& session : sessions_) {
    if (now >= session.transfer->deadline()) {
      steps.push_back({session.id, session.transfer->on_deadline(now)});
    }
  }
  return steps;
}

std::vector<SessionStep> BootSessions::on_local_link(bool usable, BootTime now) {
  std::vector<SessionStep> steps;
  for (Session& session : sessions_) {
    BootStep step = session.transfer->on_local_link(usable, now);
    if (step.send) steps.push_back({session.id, step});
  }
  return steps;
}

SessionStep BootSessions::on_stop(SessionId id) {
  Session* session = find_session(id);
  if (session == nullptr) return {};
  return {id, session->transfer->on_stop()};
}

void BootSessions::on_data_socket_failed(SessionId id) {
  if (Session* session = find_session(id)) session->transfer->on_data_socket_failed();
}

void BootSessions::remove(SessionId id) {
  std::erase_if(sessions_, [id](const Session& session) { return session.id == id; });
}

bool BootSessions::first_request_wait_over(BootTime now) const {
  return std::any_of(sessions_.begin(), sessions_.end(), [now](const Session& session) {
    return session.transfer->first_request_wait_over(now);
  });
}

BootTime BootSessions::deadline() const {
  BootTime earliest = BootTime::max();
  for (const Session& session : sessions_) {
    earliest = std::min(earliest, session.transfer->deadline());
  }
  return earliest;
}

const BootTransfer* BootSessions::find(SessionId id) const {
  const auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                  [id](const Session& session) { return session.id == id; });
  return found == sessions_.end() ? nullptr : found->transfer.get();
}

BootSessions::Session* BootSessions::find_session(SessionId id) {
  const auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                  [id](const Session& session) { return session.id == id; });
  return found == sessions_.end() ? nullptr : &*found;
}

// The board's MAC is the first six bytes of chaddr; whether the request is really its boot
// loader's is the board's own engine's decision.
BootSessions::Session* BootSessions::by_mac(std::span<const std::uint8_t> bootp_request) {
  if (bootp_request.size() < bootp::chaddr + 6) return nullptr;
  const auto chaddr = bootp_request.subspan(bootp::chaddr, 6);
  const auto found = std::find_if(sessions_.begin(), sessions_.end(), [&](const Session& s) {
    return std::equal(chaddr.begin(), chaddr.end(), s.rules.mac.begin());
  });
  return found == sessions_.end() ? nullptr : &*found;
}

// A request that names no board being booted. When it is a boot loader's, on the interface the
// boards are served on, every board is told of it: a board still waiting for its own boot loader
// keeps it, since that may be the very board under another MAC than the one it was given.
void BootSessions::show_other_boot_loader(const BootArrival& arrival) {
  if (arrival.interface_index != shared_.interface_index) return;
  // A short request is read as if zeros followed it, as a board's engine reads it.
  std::array<std::uint8_t, bootp::message_size> message{};
  std::copy_n(arrival.bytes.begin(), std::min(arrival.bytes.size(), message.size()),
              message.begin());
  const std::optional<MacAddress> mac = bootp::boot_loader_mac(message);
  if (!mac) return;
  for (Session& session : sessions_)
    session.transfer->on_other_boot_loader(*mac);
}

BootSessions::Session* BootSessions::by_address(Ipv4Address address) {
  const auto found = std::find_if(sessions_.begin(), sessions_.end(), [address](const Session& s) {
    return s.rules.device == address;
  });
  return found == sessions_.end() ? nullptr : &*found;
}

}  // namespace vexa::netboot
