/*
 * Moves a simulated board between its three modes using only the times the caller passes in.
 * request_due just answers, so the caller must report each send through requested, or the request
 * stays due. patience_over and power_back change the mode as they answer, so a true result must be
 * acted on when it comes.
 */
#include "sim/main_board_state.h"

namespace vexa::sim {

MainBoardState::MainBoardState(const BoardPlan& plan)
    : plan_(plan),
      mode_(plan.start_in_boot_loader ? BoardMode::boot_loader : BoardMode::application),
      has_application_(!plan.start_in_boot_loader) {}

bool MainBoardState::request_due(TimePoint now) const {
  if (mode_ != BoardMode::boot_loader) return false;
  // With the default 3000 ms interval, a request sent at 0 ms is due again at exactly 3000 ms.
  return !asked_ || now - last_request_ >= plan_.request_interval;
}

void MainBoardState::requested(TimePoint now) {
  asked_ = true;
  last_request_ = now;
}

void MainBoardState::triggered() {
  if (mode_ == BoardMode::boot_loader) asked_ = false;
}

void MainBoardState::restart(TimePoint now) {
  if (mode_ != BoardMode::application) return;
  mode_ = BoardMode::boot_loader;
  asked_ = false;
  patience_ends_ = now + plan_.patience;
}

bool MainBoardState::patience_over(TimePoint now) {
  // After a power cut, has_application_ is false, so a patience_ends_ left from an earlier restart
  // cannot start anything.
  if (mode_ != BoardMode::boot_loader || !has_application_ || now < patience_ends_) return false;
  mode_ = BoardMode::application;
  return true;
}

bool MainBoardState::power_fails_at(unsigned block) {
  if (power_cut_done_ || plan_.power_cut_block == 0 || block != plan_.power_cut_block) {
    return false;
  }
  power_cut_done_ = true;
  return true;
}

void MainBoardState::power_cut(TimePoint now) {
  mode_ = BoardMode::powered_off;
  has_application_ = false;  // cut short in the middle of being rewritten
  power_back_at_ = now + plan_.power_back_after;
}

bool MainBoardState::power_back(TimePoint now) {
  if (mode_ != BoardMode::powered_off || now < power_back_at_) return false;
  mode_ = BoardMode::boot_loader;
  asked_ = false;
  return true;
}

}  // namespace vexa::sim
