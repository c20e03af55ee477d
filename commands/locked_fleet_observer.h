#pragma once
// A fleet observer whose calls come from every unit's thread and the boot server's, handed on
// one at a time, as FleetObserver promises its implementations.

#include <mutex>

#include "commands/fleet_command.h"

namespace vexa::commands {

// Serializes the observer's calls, which come from every unit's thread and the boot server's.
class LockedObserver final : public FleetObserver {
 public:
  explicit LockedObserver(FleetObserver& inner) : inner_(inner) {}
  void unit_started(std::size_t unit) override {
    std::lock_guard lock(mutex_);
    inner_.unit_started(unit);
  }
  void unit_phase(std::size_t unit, std::string_view phase) override {
    std::lock_guard lock(mutex_);
    inner_.unit_phase(unit, phase);
  }
  void unit_board(std::size_t unit, unsigned board) override {
    std::lock_guard lock(mutex_);
    inner_.unit_board(unit, board);
  }
  void unit_progress(std::size_t unit, unsigned board, unsigned position) override {
    std::lock_guard lock(mutex_);
    inner_.unit_progress(unit, board, position);
  }
  void unit_finished(const UnitReport& report) override {
    std::lock_guard lock(mutex_);
    inner_.unit_finished(report);
  }
  void diagnostic(std::size_t unit, std::string_view line) override {
    std::lock_guard lock(mutex_);
    inner_.diagnostic(unit, line);
  }

 private:
  FleetObserver& inner_;
  std::mutex mutex_;
};

}  // namespace vexa::commands
