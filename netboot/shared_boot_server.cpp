#include "netboot/shared_boot_server.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "netboot/boot_socket_io.h"
#include "platform/readiness.h"

namespace vexa::netboot {

struct SharedBootServer::Request {
  BootBoard board;
  const StopRequest* stop = nullptr;
  std::promise<BootOutcome> done;
};

struct SharedBootServer::Active {
  SessionId id = 0;
  std::unique_ptr<Request> request;
  UdpSocket data;               // the current transfer's socket
  std::uint16_t data_port = 0;  // the current or last transfer's port
  unsigned data_sockets_made = 0;
  std::minstd_rand random{std::random_device{}()};
};

SharedBootServer::SharedBootServer(BootSockets sockets, Ipv4Address local, std::uint16_t trigger)
    : sockets_(std::move(sockets)),
      local_(local),
      sessions_(SharedBootRules{local, sockets_.interface_index, trigger}) {
  thread_ = std::thread([this] { serve(); });
}

SharedBootServer::~SharedBootServer() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  thread_.join();
}

BootOutcome SharedBootServer::boot(const BootBoard& board, const StopRequest* stop) {
  auto request = std::make_unique<Request>();
  request->board = board;
  request->stop = stop;
  std::future<BootOutcome> outcome = request->done.get_future();
  {
    std::lock_guard lock(mutex_);
    if (closing_) return {};
    pending_.push_back(std::move(request));
  }
  return outcome.get();
}

// Waits for datagrams until the earliest deadline, but never longer than one slice, so a new
// board or a stop request is taken promptly. Every datagram is handed to the engine, which
// alone decides whom it concerns; deadlines are checked against the clock after every wait, so
// traffic that keeps the sockets busy cannot postpone them.
void SharedBootServer::serve() {
  std::array<std::uint8_t, packet_buffer_size> received{};
  std::vector<const UdpSocket*> watched;
  std::vector<unsigned> watched_generation;  // of each data socket, when the wait began
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (closing_) break;
    }
    admit(BootClock::now());
    handle_stops();
    settle_finished();

    const BootTime now = BootClock::now();
    const auto until_deadline =
        std::chrono::ceil<std::chrono::milliseconds>(sessions_.deadline() - now);
    const auto wait =
        std::clamp(until_deadline, std::chrono::milliseconds::zero(), shared_server_slice);
    watched.assign({&sockets_.bootp, &sockets_.tftp_listen});
    watched_generation.assign(2, 0);
    for (const auto& active : active_) {
      watched.push_back(&active->data);
      watched_generation.push_back(active->data_sockets_made);
    }
    const Readiness ready = wait_readable(watched, wait);
    if (ready.error) {
      // A wait that fails cannot be trusted to have waited: pause instead of spinning.
      if (ready.error != std::errc::interrupted) std::this_thread::sleep_for(wait);
      continue;
    }
    const std::size_t watched_count = watched.size();
    for (std::size_t index = 0; index < watched_count; ++index) {
      if (!ready.is_ready(static_cast<unsigned>(index))) continue;
      const BootSocket which = index == 0   ? BootSocket::bootp
                               : index == 1 ? BootSocket::tftp_listen
                                            : BootSocket::data;
      Active* owner = index >= 2 ? owner_of(index) : nullptr;
      // A data socket replaced in this pass has not been waited on.
      if (which == BootSocket::data &&
          (owner == nullptr || watched_generation[index] != owner->data_sockets_made)) {
        continue;
      }
      UdpSocket& socket = index == 0   ? sockets_.bootp
                          : index == 1 ? sockets_.tftp_listen
                                       : owner->data;
      const auto arrival = receive_boot_datagram(socket, which, received);
      if (!arrival) continue;
      const std::optional<SessionId> data_owner =
          owner != nullptr ? std::optional<SessionId>(owner->id) : std::nullopt;
      const SessionStep step = sessions_.on_datagram(*arrival, data_owner, BootClock::now());
      Active* target = nullptr;
      for (const auto& active : active_) {
        if (step.session && active->id == *step.session) target = active.get();
      }
      apply(target, step.step);
    }
    // A stop raised during the wait is taken before any deadline: no trigger goes out after it.
    handle_stops();
    const BootTime later = BootClock::now();
    if (later >= sessions_.deadline()) {
      for (const SessionStep& step : sessions_.on_deadline(later)) {
        for (const auto& active : active_) {
          if (active->id == step.session) apply(active.get(), step.step);
        }
      }
    }
  }
  // Closing: every board still served or waiting ends as stopped.
  for (const auto& active : active_) {
    static_cast<void>(sessions_.on_stop(active->id));
  }
  settle_finished();
  std::lock_guard lock(mutex_);
  for (const auto& request : pending_)
    request->done.set_value(BootOutcome{});
  pending_.clear();
}

// Takes the boards handed over since the last pass, while there is room, and triggers each.
void SharedBootServer::admit(BootTime now) {
  std::deque<std::unique_ptr<Request>> taken;
  {
    std::lock_guard lock(mutex_);
    while (!pending_.empty() && active_.size() + taken.size() < max_boards_at_once) {
      taken.push_back(std::move(pending_.front()));
      pending_.pop_front();
    }
  }
  for (auto& request : taken) {
    const BootBoard& board = request->board;
    // Once the stop request is raised nothing is sent, not even the trigger.
    if (request->stop != nullptr && request->stop->is_raised()) {
      request->done.set_value(BootOutcome{});
      continue;
    }
    const SessionId id = next_id_++;
    std::optional<SessionStep> started =
        sessions_.add(id, board.rules, board.image, now, board.log);
    if (!started) {
      if (board.log) board.log("boot server: another board with this MAC or address is booting\n");
      request->done.set_value(BootOutcome{});
      continue;
    }
    auto active = std::make_unique<Active>();
    active->id = id;
    active->request = std::move(request);
    active_.push_back(std::move(active));
    apply(active_.back().get(), started->step);
  }
}

void SharedBootServer::handle_stops() {
  for (const auto& active : active_) {
    const StopRequest* stop = active->request->stop;
    if (stop != nullptr && stop->is_raised())
      apply(active.get(), sessions_.on_stop(active->id).step);
  }
}

// Hands each finished board its outcome and forgets it, closing its data socket.
void SharedBootServer::settle_finished() {
  std::erase_if(active_, [this](const std::unique_ptr<Active>& active) {
    const BootTransfer* transfer = sessions_.find(active->id);
    if (transfer != nullptr && !transfer->finished()) return false;
    BootOutcome outcome;
    if (transfer != nullptr) {
      outcome = {transfer->result().value_or(BootResult::stopped), transfer->end(),
                 transfer->resent_blocks()};
    }
    sessions_.remove(active->id);
    active->request->done.set_value(outcome);
    return true;
  });
}

// Carries out what a board's engine asked for; `active` is null for an answer that belongs to
// no board (an ERROR on the TFTP port).
void SharedBootServer::apply(Active* active, const BootStep& step) {
  if (active == nullptr) {
    UdpSocket none;
    if (step.send) send_boot_datagram(sockets_, none, *step.send, local_);
    return;
  }
  if (step.new_data_socket) {
    active->data.close();
    std::optional<DataSocket> opened = open_data_socket(local_, active->data_port, active->random);
    if (!opened) {
      sessions_.on_data_socket_failed(active->id);
      return;
    }
    active->data = std::move(opened->socket);
    active->data_port = opened->port;
    ++active->data_sockets_made;
  }
  const BootBoard& board = active->request->board;
  if (step.progress && board.progress) board.progress(*step.progress);
  if (step.send) send_boot_datagram(sockets_, active->data, *step.send, local_);
}

SharedBootServer::Active* SharedBootServer::owner_of(std::size_t socket_index) {
  const std::size_t board = socket_index - 2;
  return board < active_.size() ? active_[board].get() : nullptr;
}

}  // namespace vexa::netboot
