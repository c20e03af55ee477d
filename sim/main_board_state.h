#pragma once
// What runs on the simulated main board, and when its boot loader asks for an image on its own.
//
// A boot trigger restarts a board that runs its application into the boot loader: the command
// link falls silent and the boot loader asks by BOOTP at once, then every interval, until it is
// served an image whole or, since it has an application to go back to, until its patience runs
// out; then the application runs again.
// A main board whose update was cut short has no application to start: its boot loader sends a
// BOOTP request every interval, with no trigger, until an image is served whole; only then does
// the application run and answer the command link. A power cut in the middle of a transfer
// (injected, once) leaves the board dark for a while, after which it comes back in that same
// boot loader state. This keeps the rules and the times only: the boot loader's thread owns the
// sockets and reads the clock, and hands the time in as `now`.

#include <chrono>

namespace vexa::sim {

enum class BoardMode { application, boot_loader, powered_off };

struct BoardPlan {
  bool start_in_boot_loader = false;
  std::chrono::milliseconds request_interval{3000};  // between BOOTP requests in the boot loader
  unsigned power_cut_block = 0;                      // the DATA block the power fails at; 0 none
  std::chrono::milliseconds power_back_after{1000};  // how long the board stays dark
  // How long a triggered board's boot loader asks before it starts its application again.
  std::chrono::milliseconds patience{10000};
  // How long the board's own link is down as it restarts on a trigger; 0: not at all.
  std::chrono::milliseconds restart_link_flap{0};
};

class MainBoardState {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit MainBoardState(const BoardPlan& plan);

  BoardMode mode() const { return mode_; }
  bool application_running() const { return mode_ == BoardMode::application; }

  // In the boot loader with no request for a whole interval, or none yet: time to ask again.
  bool request_due(TimePoint now) const;
  void requested(TimePoint now);
  // A boot trigger heard in the boot loader: the next request goes at once, not at the end of
  // the interval. No change in any other mode.
  void triggered();
  // A boot trigger heard by the application: the board restarts into its boot loader, with a
  // request due at once and its patience running from `now`.
  void restart(TimePoint now);
  // True once, when a boot loader that has an application to start has asked in vain until
  // `now`: the application runs again.
  bool patience_over(TimePoint now);

  // Whether the power fails as DATA block `block` arrives: true the first time only.
  bool power_fails_at(unsigned block);
  void power_cut(TimePoint now);
  // True once per cut, when the board has been dark long enough at `now`: it is back in its
  // boot loader, with a request due at once.
  bool power_back(TimePoint now);

  // A whole image was taken: the application runs.
  void image_taken() {
    mode_ = BoardMode::application;
    has_application_ = true;
  }

 private:
  BoardPlan plan_;
  BoardMode mode_;
  bool has_application_;  // a whole one, that the boot loader may start
  bool asked_ = false;    // a request went since the board entered the boot loader
  TimePoint patience_ends_{};
  TimePoint last_request_{};
  bool power_cut_done_ = false;
  TimePoint power_back_at_{};
};

}  // namespace vexa::sim
