#pragma once
// What the fleet window learns from a run, gathered on the run's threads and handed over in
// batches: the fleet's observer calls come from every unit's thread, many a second, and the
// window takes what changed since its last look (at most ten times a second), so a unit's
// hundred progress steps cost one redraw each tenth of a second, not a hundred. Each unit's
// report row is written to the report file here as the unit ends, as `fleet --report` does,
// so the record is kept even if the window is closed before it looks again.

#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/fleet_command.h"
#include "platform/log_sink.h"

namespace vexa {

// A unit as the window shows it: where it is and how it ended.
struct UnitState {
  bool running = false;
  std::optional<unsigned> board;  // the board being programmed: 0..3 channel boards, 4 main
  unsigned percent = 0;           // of the unit's whole update, all five boards
  std::optional<commands::UnitOutcome> outcome;
  std::string reason;
  std::chrono::milliseconds taken{0};  // once it has ended
};

// One unit's state, for a unit that changed since the last take.
struct UnitChange {
  std::size_t unit = 0;
  UnitState state;
};

// The unit's share of the whole update when `board` (programmed in the order channel 1..4,
// then main) stands at `position` (0..100, more counting as 100).
unsigned unit_percent(unsigned board, unsigned position);

// Where a unit that did not end done stands: at the first board that failed, as far as that
// board had come, and never at 100 even when the boards after it went on (a fleet still updates
// the main board after a channel board failed), so a failed unit's bar never looks finished.
// `reached` is each board's last position (0..100).
unsigned ended_percent(const commands::UnitReport& report,
                       const std::array<unsigned, board_count>& reached, unsigned percent);

class FleetFeed final : public commands::FleetObserver {
 public:
  // `devices` must outlive the feed; `report`, when not null, gets each unit's row as it ends;
  // `diagnostics`, when set, each diagnostic line of a unit's link and boot, after its name.
  FleetFeed(const std::vector<commands::FleetDevice>& devices, std::FILE* report,
            LogSink diagnostics = {});

  void unit_started(std::size_t unit) override;
  void unit_phase(std::size_t unit, std::string_view phase) override;
  void unit_board(std::size_t unit, unsigned board) override;
  void unit_progress(std::size_t unit, unsigned board, unsigned position) override;
  void unit_finished(const commands::UnitReport& report) override;
  void diagnostic(std::size_t unit, std::string_view line) override;

  // The units that changed since the last call, each once, in unit order; from any thread.
  std::vector<UnitChange> take();

 private:
  void mark(std::size_t unit);  // with the lock held

  const std::vector<commands::FleetDevice>& devices_;
  std::FILE* report_;
  LogSink diagnostics_;
  std::mutex mutex_;
  std::vector<UnitState> units_;
  std::vector<std::array<unsigned, board_count>> reached_;  // each board's last position
  std::vector<bool> changed_;
  bool any_changed_ = false;
};

}  // namespace vexa
