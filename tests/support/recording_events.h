#pragma once
// A front end that writes down every event of a command as one short line, so tests can compare
// whole sequences: "progress 0 50", "label 0 DONE!", "pane 1 TTD 000.120 sec",
// "box Program|Code Download Successful|information", "connection connected",
// "image main /images/VEXAmain.bin". Board phases and ends read as the label they show.

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "display/command_events.h"
#include "platform/clock.h"

namespace vexa::testing {

// A board's end as it was told, with its status copied.
struct RecordedEnd {
  unsigned board = 0;
  unsigned result = 0;
  std::string status;
  bool operator==(const RecordedEnd&) const = default;
};

class RecordingEvents final : public CommandEvents {
 public:
  // Each event is stamped with `clock`'s time; it must outlive the recorder.
  explicit RecordingEvents(const Clock& clock = system_clock()) : clock_(clock) {}

  void board_phase(unsigned board, BoardPhase phase) override;
  void board_progress(unsigned board, unsigned position) override;
  void board_end(const BoardEnd& end) override;
  void pane_text(Pane pane, std::string_view text) override;
  void box(const Box& box) override;
  void connection_changed(ConnectOutcome outcome) override;
  void image_changed(ImageKind kind, std::string_view shown) override;

  // How the image of `kind` reads after the last image_changed, or as set by show_image.
  std::string image_shown(ImageKind kind) const;
  // Sets how an image reads without recording it (what a front end showed before the test).
  void show_image(ImageKind kind, std::string_view shown);
  // Each board's typed ends, in order.
  std::vector<RecordedEnd> ends() const;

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
  std::vector<RecordedEnd> ends_;
  std::array<std::string, 2> images_;
  std::multimap<std::string, std::function<void()>> actions_;
};

}  // namespace vexa::testing
