/*
 * Writes display changes down as lines of text, so a test can compare a whole sequence. The
 * setters format a line and pass it to record(), which stores it with its time and then runs the
 * actions that when() tied to that exact line. Control texts are kept apart from the lines, for
 * control_text() to read back. One mutex guards all of this state, and readers get copies.
 */
#include "tests/support/recording_display.h"

namespace vexa::testing {

void RecordingDisplay::record(std::string line) {
  std::vector<std::function<void()>> due;
  {
    const std::lock_guard lock(mutex_);
    const auto [first, last] = actions_.equal_range(line);
    for (auto it = first; it != last; ++it)
      due.push_back(it->second);
    // The line is moved away only after the lookup that needs it. Its time is added under the same
    // lock, so events_ and times_ match index by index.
    events_.push_back(std::move(line));
    times_.push_back(clock_.now());
  }
  // Outside the lock: an action may well read the display.
  for (const std::function<void()>& action : due)
    action();
}

void RecordingDisplay::when(std::string event, std::function<void()> action) {
  const std::lock_guard lock(mutex_);
  actions_.emplace(std::move(event), std::move(action));
}

void RecordingDisplay::set_progress(unsigned board, unsigned position) {
  record("progress " + std::to_string(board) + " " + std::to_string(position));
}

void RecordingDisplay::set_status_label(unsigned board, std::string_view text) {
  record("label " + std::to_string(board) + " " + std::string(text));
}

void RecordingDisplay::set_status_pane(unsigned pane, std::string_view text) {
  record("pane " + std::to_string(pane) + " " + std::string(text));
}

void RecordingDisplay::set_control_enabled(int control_id, bool enabled) {
  record((enabled ? "enable " : "disable ") + std::to_string(control_id));
}

void RecordingDisplay::set_control_text(int control_id, std::string_view text) {
  // Stored before it is recorded, so an action tied to this line already reads the new text.
  type(control_id, text);
  record("text " + std::to_string(control_id) + " " + std::string(text));
}

std::string RecordingDisplay::control_text(int control_id) {
  const std::lock_guard lock(mutex_);
  const auto found = texts_.find(control_id);
  return found == texts_.end() ? std::string() : found->second;
}

void RecordingDisplay::message_box(std::string_view text, std::string_view caption,
                                   MessageIcon icon, MessageOwner owner) {
  record("box " + std::string(caption) + "|" + std::string(text) + "|" +
         std::string(icon_name(icon)) + (owner == MessageOwner::none ? "|unowned" : ""));
}

void RecordingDisplay::type(int control_id, std::string_view text) {
  const std::lock_guard lock(mutex_);
  texts_[control_id] = text;
}

std::vector<std::string> RecordingDisplay::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingDisplay::messages() const {
  std::vector<std::string> boxes;
  // events() takes the mutex itself, and std::mutex is not recursive, so no lock may be held here.
  for (const std::string& event : events()) {
    if (event.rfind("box ", 0) == 0) boxes.push_back(event.substr(4));
  }
  return boxes;
}

std::vector<Clock::time_point> RecordingDisplay::times() const {
  const std::lock_guard lock(mutex_);
  return times_;
}

// Control texts and registered actions stay in place.
void RecordingDisplay::clear() {
  const std::lock_guard lock(mutex_);
  events_.clear();
  times_.clear();
}

}  // namespace vexa::testing
