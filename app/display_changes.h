#pragma once
// What a display last sent to the board rows and the status panes, so that it sends only what
// changes: a download reports the same position many times, and each change costs a trip to the
// user-interface thread. Empty until the first operation, since the dialog's own initialisation
// sets the controls directly. Commands call the displays from their worker thread; these may be
// called from any thread.

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "display/command_events.h"

namespace vexa {

class DisplayChanges {
 public:
  static constexpr std::size_t pane_count = 2;

  // Each records the value as sent and tells whether it differs from the one sent before. The
  // board or pane must be in range.
  bool progress_changed(unsigned board, unsigned position) {
    return changed(progress_[board], position);
  }
  bool label_changed(unsigned board, std::string_view text) {
    return changed(labels_[board], std::string(text));
  }
  bool pane_changed(unsigned pane, std::string_view text) {
    return changed(panes_[pane], std::string(text));
  }

 private:
  template <typename T>
  bool changed(std::optional<T>& sent, T value) {
    const std::lock_guard lock(mutex_);
    if (sent == value) return false;
    sent = std::move(value);
    return true;
  }

  std::mutex mutex_;
  std::array<std::optional<unsigned>, board_count> progress_;
  std::array<std::optional<std::string>, board_count> labels_;
  std::array<std::optional<std::string>, pane_count> panes_;
};

}  // namespace vexa
