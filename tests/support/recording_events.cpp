/*
 * Turns a command's events into lines of text that a test can compare in order. The handlers
 * format a line and pass it to record(), which stamps it with the clock's time, stores it and then
 * runs the actions that when() tied to that exact text. Board ends and image texts are also kept
 * in typed form, beside the lines. One mutex guards all of this state, and it is released before
 * any action runs.
 */
#include "tests/support/recording_events.h"

namespace vexa::testing {
namespace {

std::size_t index_of(ImageKind kind) {
  return kind == ImageKind::main ? 0 : 1;
}

std::string_view outcome_word(ConnectOutcome outcome) {
  switch (outcome) {
    case ConnectOutcome::connected:
      return "connected";
    case ConnectOutcome::no_device:
      return "no_device";
    // Leaves the switch for the final return, which also gives every path out of the function a
    // value.
    case ConnectOutcome::disconnected:
      break;
  }
  return "disconnected";
}

}  // namespace

void RecordingEvents::record(std::string line) {
  // Copies of the actions, so they can run after the lock is gone, even if one of them calls
  // when() and changes the map.
  std::vector<std::function<void()>> due;
  {
    const std::lock_guard lock(mutex_);
    const auto [first, last] = actions_.equal_range(line);
    for (auto it = first; it != last; ++it)
      due.push_back(it->second);
    events_.push_back(std::move(line));
    times_.push_back(clock_.now());
  }
  // Outside the lock: an action may well read the recorder.
  for (const std::function<void()>& action : due)
    action();
}

void RecordingEvents::when(std::string event, std::function<void()> action) {
  const std::lock_guard lock(mutex_);
  // Several actions may share one event; the multimap keeps equal keys in the order they were
  // added, so they run in that order.
  actions_.emplace(std::move(event), std::move(action));
}

void RecordingEvents::board_phase(unsigned board, BoardPhase phase) {
  record("label " + std::to_string(board) + " " + std::string(status_text(phase)));
}

void RecordingEvents::board_progress(unsigned board, unsigned position) {
  record("progress " + std::to_string(board) + " " + std::to_string(position));
}

void RecordingEvents::board_end(const BoardEnd& end) {
  {
    // This lock has its own scope because record() locks the same mutex. The end is stored first,
    // so an action tied to its label already finds it in ends().
    const std::lock_guard lock(mutex_);
    ends_.push_back({end.board, end.result, std::string(end.status)});
  }
  // An end without a status adds no line and shows up only in ends(). With board 0 and "DONE!" the
  // line is "label 0 DONE!", the same form board_phase() writes.
  if (!end.status.empty()) {
    record("label " + std::to_string(end.board) + " " + std::string(end.status));
  }
}

void RecordingEvents::pane_text(Pane pane, std::string_view text) {
  record("pane " + std::to_string(static_cast<unsigned>(pane)) + " " + std::string(text));
}

void RecordingEvents::box(const Box& box) {
  record("box " + std::string(box.caption) + "|" + std::string(box.text) + "|" +
         std::string(icon_name(box.icon)) + (box.owner == MessageOwner::none ? "|unowned" : ""));
}

void RecordingEvents::connection_changed(ConnectOutcome outcome) {
  record("connection " + std::string(outcome_word(outcome)));
}

void RecordingEvents::image_changed(ImageKind kind, std::string_view shown) {
  // Set before recording, so an action tied to this line sees the new text in image_shown().
  show_image(kind, shown);
  record(std::string(kind == ImageKind::main ? "image main " : "image channel ") +
         std::string(shown));
}

std::string RecordingEvents::image_shown(ImageKind kind) const {
  const std::lock_guard lock(mutex_);
  return images_[index_of(kind)];
}

void RecordingEvents::show_image(ImageKind kind, std::string_view shown) {
  const std::lock_guard lock(mutex_);
  images_[index_of(kind)] = shown;
}

std::vector<RecordedEnd> RecordingEvents::ends() const {
  const std::lock_guard lock(mutex_);
  return ends_;
}

std::vector<std::string> RecordingEvents::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingEvents::messages() const {
  std::vector<std::string> boxes;
  for (const std::string& event : events()) {
    // Only a match at position 0 counts, and substr(4) drops the four characters of "box ".
    if (event.rfind("box ", 0) == 0) boxes.push_back(event.substr(4));
  }
  return boxes;
}

std::vector<Clock::time_point> RecordingEvents::times() const {
  const std::lock_guard lock(mutex_);
  return times_;
}

// Image texts and registered actions are kept.
void RecordingEvents::clear() {
  const std::lock_guard lock(mutex_);
  events_.clear();
  times_.clear();
  ends_.clear();
}

}  // namespace vexa::testing
