#pragma once
// One boot server for many main boards at once: ports 67 and 69 are bound once, and every board
// of a fleet is triggered, answered and served on them, each through its own transfer engine
// and its own data port (boot_sessions.h). A thread of the server's own waits on the sockets;
// the callers of boot() only hand it a board and wait for that board's end, so one slow or
// silent board never holds up another.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <span>
#include <thread>

#include "display/progress_sink.h"
#include "netboot/boot_sessions.h"
#include "netboot/boot_sockets.h"
#include "platform/log_sink.h"
#include "platform/stop_request.h"

namespace vexa::netboot {

// A board added, or a stop request raised, is taken within this time.
inline constexpr std::chrono::milliseconds shared_server_slice{20};
// The sockets one wait can watch, less the BOOTP and TFTP ones: more boards wait their turn.
inline constexpr std::size_t max_boards_at_once = 30;

struct BootBoard {
  BoardRules rules;
  std::span<const std::uint8_t> image;  // must outlive the board's boot
  ProgressSink progress;                // called on the server's thread
  LogSink log;                          // the board's diagnostic lines, on the server's thread
};

struct BootOutcome {
  BootResult result = BootResult::stopped;
  BootEnd end = BootEnd::stopped;
  unsigned resent_blocks = 0;
};

class SharedBootServer {
 public:
  // Serves on `sockets`, opened for `local`; boot triggers go to port `trigger`.
  SharedBootServer(BootSockets sockets, Ipv4Address local, std::uint16_t trigger);
  // Ends the boards still being booted (result 6) and joins the thread.
  ~SharedBootServer();
  SharedBootServer(const SharedBootServer&) = delete;
  SharedBootServer& operator=(const SharedBootServer&) = delete;

  // Boots one board, from its trigger to its last ACK, give-up, silence or stop; safe to call
  // from several threads at once. `stop` may be null; once raised nothing more is sent to the
  // board. A board whose MAC or address is being booted by another call ends at once (result 6).
  BootOutcome boot(const BootBoard& board, const StopRequest* stop);

 private:
  struct Request;
  struct Active;
  void serve();
  void admit(BootTime now);
  void handle_stops();
  void settle_finished();
  void apply(Active* active, const BootStep& step);
  Active* owner_of(std::size_t socket_index);

  BootSockets sockets_;
  Ipv4Address local_;
  BootSessions sessions_;

  std::mutex mutex_;  // guards pending_ and closing_
  std::deque<std::unique_ptr<Request>> pending_;
  bool closing_ = false;

  // The server thread's own.
  std::vector<std::unique_ptr<Active>> active_;
  SessionId next_id_ = 1;
  std::thread thread_;
};

}  // namespace vexa::netboot
