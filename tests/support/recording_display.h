#pragma once
// A display that writes down every operation as one short line, so tests can compare whole
// sequences, and that answers control reads from texts the test set.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "display/display_operations.h"
#include "platform/clock.h"

namespace vexa::testing {

class RecordingDisplay final : public DisplayOperations {
 public:
  // Each event is stamped with `clock`'s time; it must outlive the display.
  explicit RecordingDisplay(const Clock& clock = system_clock()) : clock_(clock) {}

  void set_progress(unsigned board, unsigned position) override;
  void set_status_label(unsigned board, std::string_view text) override;
  void set_status_pane(unsigned pane, std::string_view text) override;
  void set_control_enabled(int control_id, bool enabled) override;
  void set_control_text(int control_id, std::string_view text) override;
  std::string control_text(int control_id) override;
  void message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                   MessageOwner owner) override;

  // Sets a field's text without recording it (what the operator typed).
  void type(int control_id, std::string_view text);
  std::vector<std::string> events() const;
  std::vector<std::string> messages() const;  // "caption|text|icon" of each box
  // When each event was recorded, in the order of events().
  std::vector<Clock::time_point> times() const;
  void clear();
  // Runs `action` each time `event` is recorded, right after it (on the caller's thread): a way
  // to act at a chosen moment of a command, such as moving a fake clock.
  void when(std::string event, std::function<void()> action);

 private:
  void record(std::string line);

  const Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<Clock::time_point> times_;
  std::map<int, std::string> texts_;
  std::multimap<std::string, std::function<void()>> actions_;
};

}  // namespace vexa::testing
