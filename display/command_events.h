#pragma once
// What a command tells its front end while it works, in the command's own terms: where each
// board stands, how far it got and how it ended, the running message and the elapsed time, the
// boxes the operator must answer, the state of the link and the images the next run uses. The
// dialog turns these into its controls, the command-line program into lines, JSON or a live
// block, the fleet into its records. Nothing here knows about Qt, a terminal or a control id,
// and nothing is ever read back: what a command decided travels in its typed report.

#include <cstdint>
#include <string_view>

namespace vexa {

inline constexpr unsigned board_count = 5;
inline constexpr unsigned main_board = 4;  // boards 0..3 are channel boards 1..4

enum class MessageIcon { none, information, warning, error };

constexpr std::string_view icon_name(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::information:
      return "information";
    case MessageIcon::warning:
      return "warning";
    case MessageIcon::error:
      return "error";
    case MessageIcon::none:
      break;
  }
  return "none";
}

// A box owned by the main dialog keeps the dialog from taking input while it is up; a box owned
// by no window does not.
enum class MessageOwner { main_dialog, none };

struct Box {
  std::string_view caption;
  std::string_view text;
  MessageIcon icon = MessageIcon::none;
  MessageOwner owner = MessageOwner::main_dialog;
};

// Where a board stands before its end: cleared for a new run, or being updated.
enum class BoardPhase : std::uint8_t { cleared, updating };

// The status a board shows in each phase.
constexpr std::string_view status_text(BoardPhase phase) {
  return phase == BoardPhase::updating ? "Updating..." : "";
}

// How a board's part of a run ended: its result code (the download's or the boot server's) and
// the short status the operator reads ("DONE!", "BRD_TIMEOUT", "ERR_DNLD103", "ERROR"). The
// status is empty when the end shows nothing new (a download stopped between two commands keeps
// "Updating...").
struct BoardEnd {
  unsigned board = 0;
  unsigned result = 0;
  std::string_view status;
};

enum class ConnectOutcome { connected, no_device, disconnected };

enum class ImageKind { main, channel };

// The two status panes: the running message and the elapsed-time text.
enum class Pane : unsigned { message = 0, time = 1 };

class CommandEvents {
 public:
  virtual ~CommandEvents() = default;

  virtual void board_phase(unsigned board, BoardPhase phase) = 0;
  // From 0 upwards; 100 is whole, more than 100 shows a full bar.
  virtual void board_progress(unsigned board, unsigned position) = 0;
  virtual void board_end(const BoardEnd& end) = 0;
  virtual void pane_text(Pane pane, std::string_view text) = 0;
  // Modal: returns when the operator has dismissed the box.
  virtual void box(const Box& box) = 0;
  // The command link to the device opened, found no device, or closed.
  virtual void connection_changed(ConnectOutcome outcome) { static_cast<void>(outcome); }
  // The image of `kind` that the next run programs changed; `shown` is how it reads in full
  // (its full path as text), empty when there is none.
  virtual void image_changed(ImageKind kind, std::string_view shown) {
    static_cast<void>(kind);
    static_cast<void>(shown);
  }
};

}  // namespace vexa
