#pragma once
// The boot server: ports 67 and 69 are bound once, and every board is triggered, answered and
// served on them, each through its own transfer engine and its own data port (boot_sessions.h).
// A single board is a fleet of one. For a fleet a thread of the server's own waits on the
// sockets; the callers of boot() only hand it a board and wait for that board's end, so one slow
// or silent board never holds up another. A single board is served on the caller's own thread
// (boot_one), by the same passes.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "display/progress_sink.h"
#include "netboot/boot_server.h"
#include "netboot/boot_sessions.h"
#include "netboot/boot_sockets.h"
#include "netboot/local_link_watch.h"
#include "platform/log_sink.h"
#include "platform/readiness.h"
#include "platform/stop_request.h"
#include "platform/wake_event.h"

namespace vexa::netboot {

// The server sleeps until a socket is readable, a board's deadline comes, or a board is handed
// over or the server closes (its wake event). A stop request raises no event: while boards are
// served, it is taken within this time. An idle server does not wake at all.
inline constexpr std::chrono::milliseconds shared_server_slice{20};
// The boards served at once: more wait their turn. The wait itself watches any number.
inline constexpr std::size_t max_boards_at_once = 256;

struct BootBoard {
  BoardRules rules;
  std::span<const std::uint8_t> image;  // must outlive the board's boot
  ProgressSink progress;                // called on the serving thread
  WaitSink wait_left;                   // called on the serving thread
  LogSink log;                          // the board's diagnostic lines, on the serving thread
};

class SharedBootServer {
 public:
  // Serves on `sockets`, opened for `local`; boot triggers go to port `trigger`. What waited in
  // the sockets before is dropped.
  SharedBootServer(BootSockets sockets, Ipv4Address local, std::uint16_t trigger);
  // Ends the boards still being booted (result 6) and joins the thread.
  ~SharedBootServer();
  SharedBootServer(const SharedBootServer&) = delete;
  SharedBootServer& operator=(const SharedBootServer&) = delete;

  // Boots one board, from its trigger to its last ACK, give-up, silence or stop; safe to call
  // from several threads at once. `stop` may be null; once raised nothing more is sent to the
  // board, and a board whose stop was raised before its turn is not even triggered. A board
  // whose MAC or address is being booted by another call ends at once (result 6). The board's
  // progress and log are called on the server's thread.
  BootReport boot(const BootBoard& board, const StopRequest* stop);

  // Boots one board on `sockets` on the calling thread, which also gets the board's progress and
  // log; returns when the board has ended, the sockets closed. What waits in the sockets is taken
  // as this run's: sockets opened long before are the caller's to drain
  // (drop_waiting_datagrams).
  static BootReport boot_one(BootSockets sockets, Ipv4Address local, std::uint16_t trigger,
                             const BootBoard& board, const StopRequest* stop);

  // For the tests: how many times the serving thread's wait has returned.
  unsigned wake_ups() const { return wake_ups_.load(); }

 private:
  struct Request;
  struct Active;
  // A server with no thread of its own: its caller drives the passes (boot_one).
  struct NoThread {};
  SharedBootServer(BootSockets sockets, Ipv4Address local, std::uint16_t trigger, NoThread);
  std::future<BootReport> hand_over(const BootBoard& board, const StopRequest* stop);
  // The passes, until the server closes or, with `until_idle`, until no board is left.
  void serve(bool until_idle);
  bool idle();
  void dispatch(std::span<const UdpSocket* const> watched,
                std::span<const unsigned> watched_generation, BootTime now);
  std::chrono::milliseconds next_wait() const;
  void take_deadlines(BootTime now);
  void admit();
  void handle_stops();
  void settle_finished();
  void watch_local_link(BootTime now, bool sample_now);
  void tell_waits(BootTime now);
  void apply(Active* active, const BootStep& step);
  Active* owner_of(std::size_t socket_index);

  BootSockets sockets_;
  Ipv4Address local_;
  BootSessions sessions_;
  LocalLinkWatch local_link_;

  std::mutex mutex_;  // guards pending_ and closing_
  std::deque<std::unique_ptr<Request>> pending_;
  bool closing_ = false;

  // The serving thread's own.
  std::vector<std::unique_ptr<Active>> active_;
  std::array<std::uint8_t, packet_buffer_size> received_{};
  SocketWait wait_;
  WakeEvent wake_;
  std::error_code wake_error_;  // the wake event could not be opened: the server waits by slices
  std::atomic<unsigned> wake_ups_{0};
  SessionId next_id_ = 1;
  std::thread thread_;
};

}  // namespace vexa::netboot
