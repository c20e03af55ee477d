#include "netboot/shared_boot_server.h"

#include <algorithm>
#include <random>
#include <vector>

#include "netboot/boot_socket_io.h"

namespace vexa::netboot {

struct SharedBootServer::Request {
  BootBoard board;
  const StopRequest* stop = nullptr;
  std::promise<BootReport> done;
};

struct SharedBootServer::Active {
  SessionId id = 0;
  std::unique_ptr<Request> request;
  UdpSocket data;               // the current transfer's socket
  std::uint16_t data_port = 0;  // the current or last transfer's port
  unsigned data_sockets_made = 0;
  std::minstd_rand random{std::random_device{}()};
  std::optional<LocalLinkLoss> local_link_lost;  // the first failure seen while it was served
  std::optional<unsigned> shown_progress;        // the bar is told only when it moves
  std::optional<std::chrono::seconds> shown_wait_left;
  bool wait_told_over = false;
};

// A fleet's sockets are always opened before its server (by the pre-flight, or by the command
// before the first device's channel boards).
SharedBootServer::SharedBootServer(BootSockets sockets, Ipv4Address local, std::uint16_t trigger)
    : SharedBootServer(std::move(sockets), local, trigger, NoThread{}) {
  drop_waiting_datagrams(sockets_);
  thread_ = std::thread([this] { serve(false); });
}

SharedBootServer::SharedBootServer(BootSockets sockets, Ipv4Address local, std::uint16_t trigger,
                                   NoThread)
    : sockets_(std::move(sockets)),
      local_(local),
      sessions_(SharedBootRules{local, sockets_.interface_index, trigger}),
      local_link_(local),
      wake_(wake_error_) {}

SharedBootServer::~SharedBootServer() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.raise();
  if (thread_.joinable()) thread_.join();
}

BootReport SharedBootServer::boot(const BootBoard& board, const StopRequest* stop) {
  return hand_over(board, stop).get();
}

BootReport SharedBootServer::boot_one(BootSockets sockets, Ipv4Address local, std::uint16_t trigger,
                                      const BootBoard& board, const StopRequest* stop) {
  SharedBootServer server(std::move(sockets), local, trigger, NoThread{});
  std::future<BootReport> report = server.hand_over(board, stop);
  server.serve(true);
  return report.get();
}

// Queues a board for the serving thread's next pass.
std::future<BootReport> SharedBootServer::hand_over(const BootBoard& board,
                                                    const StopRequest* stop) {
  auto request = std::make_unique<Request>();
  request->board = board;
  request->stop = stop;
  std::future<BootReport> report = request->done.get_future();
  std::lock_guard lock(mutex_);
  if (closing_) {
    request->done.set_value(BootReport{});
  } else {
    pending_.push_back(std::move(request));
    wake_.raise();
  }
  return report;
}

bool SharedBootServer::idle() {
  std::lock_guard lock(mutex_);
  return active_.empty() && pending_.empty();
}

// How long the next wait may last: until the earliest deadline; while boards are served (or the
// wake event is missing) at most a slice, so a stop request is taken promptly; an idle server
// sleeps until its wake event (capped, as the wait takes a count of milliseconds).
std::chrono::milliseconds SharedBootServer::next_wait() const {
  constexpr std::chrono::milliseconds idle_cap = std::chrono::hours(1);
  const BootTime deadline = sessions_.deadline();
  auto wait = idle_cap;
  if (deadline != BootTime::max()) {
    wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(deadline - BootClock::now()),
                      std::chrono::milliseconds::zero(), idle_cap);
  }
  if (!active_.empty() || !wake_.is_open()) wait = std::min(wait, shared_server_slice);
  return wait;
}

// Waits for datagrams until the earliest deadline or news. Every datagram is handed to the
// engine, which alone decides whom it concerns; deadlines are checked against the clock after
// every wait, a failed one too, so traffic that keeps the sockets busy cannot postpone them.
void SharedBootServer::serve(bool until_idle) {
  std::vector<const UdpSocket*> watched;
  std::vector<unsigned> watched_generation;  // of each data socket, when the wait began
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (closing_) break;
    }
    admit();
    handle_stops();
    settle_finished();
    if (until_idle && idle()) return;

    const std::chrono::milliseconds wait = next_wait();
    watched.assign({&sockets_.bootp, &sockets_.tftp_listen});
    watched_generation.assign(2, 0);
    for (const auto& active : active_) {
      watched.push_back(&active->data);
      watched_generation.push_back(active->data_sockets_made);
    }
    const std::error_code error = wait_.wait(watched, wait, &wake_);
    ++wake_ups_;
    // Lowered before the news is looked at (the next pass): news after this raises it again.
    if (wait_.woken()) wake_.clear();
    // One reading of the clock for everything this wait brought.
    const BootTime now = BootClock::now();
    if (!error) {
      dispatch(watched, watched_generation, now);
    } else if (error != std::errc::interrupted) {
      // A wait that fails cannot be trusted to have waited: pause instead of spinning.
      std::this_thread::sleep_for(std::min(wait, shared_server_slice));
    }
    // A stop raised during the wait is taken before any deadline: no trigger goes out after it.
    handle_stops();
    // A board whose wait is running out is judged on a fresh look at the link: one that went down
    // since the last sample holds the wait instead of failing it.
    watch_local_link(now, sessions_.first_request_wait_over(now));
    take_deadlines(now);
    tell_waits(now);
  }
  // Closing: every board still served or waiting ends as stopped.
  for (const auto& active : active_) {
    static_cast<void>(sessions_.on_stop(active->id));
  }
  settle_finished();
  std::lock_guard lock(mutex_);
  for (const auto& request : pending_)
    request->done.set_value(BootReport{});
  pending_.clear();
}

// Reads one datagram from each socket the wait reported and hands it to the engine.
void SharedBootServer::dispatch(std::span<const UdpSocket* const> watched,
                                std::span<const unsigned> watched_generation, BootTime now) {
  for (std::size_t index = 0; index < watched.size(); ++index) {
    if (!wait_.is_ready(index)) continue;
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
    const auto arrival = receive_boot_datagram(socket, which, received_);
    if (!arrival) continue;
    const std::optional<SessionId> data_owner =
        owner != nullptr ? std::optional<SessionId>(owner->id) : std::nullopt;
    const SessionStep step = sessions_.on_datagram(*arrival, data_owner, now);
    Active* target = nullptr;
    for (const auto& active : active_) {
      if (step.session && active->id == *step.session) target = active.get();
    }
    apply(target, step.step);
  }
}

// What every board whose deadline the clock has reached does.
void SharedBootServer::take_deadlines(BootTime now) {
  if (now < sessions_.deadline()) return;
  for (const SessionStep& step : sessions_.on_deadline(now)) {
    for (const auto& active : active_) {
      if (active->id == step.session) apply(active.get(), step.step);
    }
  }
}

// Takes the boards handed over since the last pass, while there is room, and triggers each.
void SharedBootServer::admit() {
  std::deque<std::unique_ptr<Request>> taken;
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return;
    while (!pending_.empty() && active_.size() + taken.size() < max_boards_at_once) {
      taken.push_back(std::move(pending_.front()));
      pending_.pop_front();
    }
  }
  const BootTime now = BootClock::now();
  for (auto& request : taken) {
    const BootBoard& board = request->board;
    // Once the stop request is raised nothing is sent, not even the trigger.
    if (raised(request->stop)) {
      request->done.set_value(BootReport{});
      continue;
    }
    const SessionId id = next_id_++;
    std::optional<SessionStep> started =
        sessions_.add(id, board.rules, board.image, now, board.log);
    if (!started) {
      const std::string clash = "another board with this MAC or address is booting";
      if (board.log) board.log("boot server: " + clash + "\n");
      BootReport refused;
      refused.detail = clash;
      request->done.set_value(std::move(refused));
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
    if (raised(stop)) apply(active.get(), sessions_.on_stop(active->id).step);
  }
}

// Hands each finished board its report and forgets it, closing its data socket.
void SharedBootServer::settle_finished() {
  std::erase_if(active_, [this](const std::unique_ptr<Active>& active) {
    const BootTransfer* transfer = sessions_.find(active->id);
    if (transfer != nullptr && !transfer->finished()) return false;
    BootReport report;
    if (transfer != nullptr) {
      report.result = transfer->result().value_or(BootResult::stopped);
      report.end = transfer->end();
      report.resent_blocks = transfer->resent_blocks();
      report.acknowledged_blocks = transfer->acknowledged_blocks();
      report.bootp_answered = transfer->answered_bootp();
      report.other_boot_loader = transfer->other_boot_loader();
      report.foreign_read_request = transfer->foreign_read_request();
    }
    report.local_link_lost = active->local_link_lost;
    sessions_.remove(active->id);
    active->request->done.set_value(std::move(report));
    return true;
  });
}

// Each board being served keeps the first failure of the host's side of the link seen meanwhile,
// so its report can tell a pulled cable from a board that never answered; the boards' engines
// are told whether the link is usable, and those waiting for their boot loader trigger it again
// when it is back.
void SharedBootServer::watch_local_link(BootTime now, bool sample_now) {
  if (active_.empty() || local_ == Ipv4Address::any()) return;
  const std::optional<LocalLinkLoss> loss = local_link_.look(now, sample_now);
  for (const auto& active : active_) {
    if (loss && !active->local_link_lost) active->local_link_lost = loss;
  }
  for (const SessionStep& step : sessions_.on_local_link(local_link_.usable(), now)) {
    for (const auto& active : active_) {
      if (active->id == step.session) apply(active.get(), step.step);
    }
  }
}

// The boards that want it are told how long their first-request wait has left, in whole seconds
// rounded up, as that changes; then, once, that it is over.
void SharedBootServer::tell_waits(BootTime now) {
  for (const auto& active : active_) {
    const WaitSink& sink = active->request->board.wait_left;
    const BootTransfer* transfer = sessions_.find(active->id);
    if (!sink || transfer == nullptr || active->wait_told_over) continue;
    if (!transfer->awaiting_first_request()) {
      active->wait_told_over = true;
      sink(std::nullopt);
      continue;
    }
    const auto left = std::max(std::chrono::ceil<std::chrono::seconds>(transfer->deadline() - now),
                               std::chrono::seconds::zero());
    if (left == active->shown_wait_left) continue;
    active->shown_wait_left = left;
    sink(left);
  }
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
  if (step.progress && board.progress && step.progress != active->shown_progress) {
    active->shown_progress = step.progress;
    board.progress(*step.progress);
  }
  if (step.send) send_boot_datagram(sockets_, active->data, *step.send, local_);
}

SharedBootServer::Active* SharedBootServer::owner_of(std::size_t socket_index) {
  const std::size_t board = socket_index - 2;
  return board < active_.size() ? active_[board].get() : nullptr;
}

}  // namespace vexa::netboot
