/*
 * Keeps one state per unit, updated by the run's observer calls and collected by the window
 * through take(). Each change is made under the mutex and flagged by mark(), so several changes
 * between two takes reach the window as one state, the latest. Report rows and diagnostic lines
 * bypass this state and go straight to their file or sink.
 */
#include "app/fleet_feed.h"

#include <algorithm>

#include "commands/fleet_report.h"

namespace vexa {

unsigned unit_percent(unsigned board, unsigned position) {
  const unsigned step = std::min(board, static_cast<unsigned>(main_board));
  // Each board is worth a fifth: board 1 at 50 gives (100 + 50) / 5 = 30, and board 4 at 100 gives
  // 100. A board number above the main board's counts as the main board.
  return (step * 100 + std::min(position, 100u)) / board_count;
}

unsigned ended_percent(const commands::UnitReport& report,
                       const std::array<unsigned, board_count>& reached, unsigned percent) {
  if (report.outcome == commands::UnitOutcome::done) return 100;
  for (unsigned board = 0; board < board_count; ++board) {
    const std::optional<unsigned>& result = report.boards[board].result;
    // A board without a result is passed over. If board 1 failed at 40, the unit stands at (100 +
    // 40) / 5 = 28, however far later boards came; if no board failed, the last percent is kept,
    // up to 99.
    if (result && *result != 0) {
      percent = unit_percent(board, reached[board]);
      break;
    }
  }
  return std::min(percent, 99u);
}

FleetFeed::FleetFeed(const std::vector<commands::FleetDevice>& devices, std::FILE* report,
                     LogSink diagnostics)
    : devices_(devices),
      report_(report),
      diagnostics_(std::move(diagnostics)),
      units_(devices.size()),
      reached_(devices.size(), std::array<unsigned, board_count>{}),
      changed_(devices.size(), false) {}

void FleetFeed::mark(std::size_t unit) {
  changed_[unit] = true;
  any_changed_ = true;
}

void FleetFeed::unit_started(std::size_t unit) {
  const std::lock_guard lock(mutex_);
  units_.at(unit).running = true;
  mark(unit);
}

void FleetFeed::unit_phase(std::size_t, std::string_view) {
  // The board column says where the unit is; the running message adds nothing to it.
}

void FleetFeed::unit_board(std::size_t unit, unsigned board) {
  const std::lock_guard lock(mutex_);
  UnitState& state = units_.at(unit);
  state.board = board;
  // The start of a board never moves the bar back.
  state.percent = std::max(state.percent, unit_percent(board, 0));
  mark(unit);
}

void FleetFeed::unit_progress(std::size_t unit, unsigned board, unsigned position) {
  const std::lock_guard lock(mutex_);
  UnitState& state = units_.at(unit);
  // Stored before the early return below, so ended_percent() gets the exact position even when the
  // percent stays the same, as it does from 50 to 54 on board 0 (both 10).
  if (board < board_count) reached_.at(unit)[board] = std::min(position, 100u);
  const unsigned percent = unit_percent(board, position);
  if (percent == state.percent) return;
  state.percent = percent;
  mark(unit);
}

void FleetFeed::unit_finished(const commands::UnitReport& report) {
  // The row goes to the file first: the record does not wait for the window.
  if (report_ != nullptr) commands::append_row(report_, devices_.at(report.unit), report);
  const std::lock_guard lock(mutex_);
  UnitState& state = units_.at(report.unit);
  state.running = false;
  state.outcome = report.outcome;
  state.reason = report.reason;
  state.percent = ended_percent(report, reached_.at(report.unit), state.percent);
  state.taken =
      std::chrono::duration_cast<std::chrono::milliseconds>(report.ended - report.started);
  mark(report.unit);
}

// Takes no lock, so the sink must accept calls from several units' threads at once.
void FleetFeed::diagnostic(std::size_t unit, std::string_view line) {
  // A line per datagram: the window keeps to its table, the diagnostic log gets them.
  if (diagnostics_) diagnostics_(devices_.at(unit).name + ": " + std::string(line) + "\n");
}

std::vector<UnitChange> FleetFeed::take() {
  const std::lock_guard lock(mutex_);
  std::vector<UnitChange> changes;
  if (!any_changed_) return changes;
  for (std::size_t unit = 0; unit < units_.size(); ++unit) {
    if (!changed_[unit]) continue;
    changes.push_back({unit, units_[unit]});
    // The flag is cleared under the same lock as the copy, so a change that comes later is flagged
    // afresh and goes out with the next take.
    changed_[unit] = false;
  }
  any_changed_ = false;
  return changes;
}

}  // namespace vexa
