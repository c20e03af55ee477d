#pragma once
// The display operations of the main dialog. Commands call them from their worker thread; each
// call is carried to the user-interface thread in order. Setters are queued and never wait for
// a repaint, and only what changes is sent (a progress value or text the control already shows
// is not sent again); reading a control's text and showing a message box wait for the answer.
// Called on the user-interface thread, every operation acts at once.

#include <QPointer>
#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "app/control_ids.h"
#include "app/display_changes.h"
#include "app/display_operations.h"
#include "app/qt/message_presenter.h"
#include "app/qt/ui_dispatcher.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace vexa::gui {

class DialogStatusBar;

// The widgets the operations write to, all owned by the main dialog.
struct DisplayWidgets {
  std::function<QWidget*(int control_id)> control;
  std::array<QProgressBar*, board_count> bars{};
  std::array<QLabel*, board_count> labels{};
  DialogStatusBar* status_bar = nullptr;
  QWidget* dialog = nullptr;  // the owner of the boxes that the main dialog owns
};

// What assistive technology reads for a board's status label: the board, and what the label
// shows once it shows anything ("CHANNEL 1 status: DONE!"), so a status is never heard apart
// from its board.
QString boardStatusName(unsigned board, const QString& status);

class QtDisplay final : public DisplayOperations {
 public:
  explicit QtDisplay(DisplayWidgets widgets);

  void set_progress(unsigned board, unsigned position) override;
  void set_status_label(unsigned board, std::string_view text) override;
  void set_status_pane(unsigned pane, std::string_view text) override;
  void set_control_enabled(int control_id, bool enabled) override;
  void set_control_text(int control_id, std::string_view text) override;
  std::string control_text(int control_id) override;
  void message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                   MessageOwner owner, std::string_view details) override;

  // User-interface thread only.
  void setMessagePresenter(MessagePresenter presenter);
  // Once the program is closing, the command's further boxes are skipped.
  void suppressMessageBoxes() { boxes_suppressed_ = true; }
  // The dialog is going away: nothing more reaches the widgets, and waiting calls return.
  void detach() { dispatcher_.detach(); }

 private:
  DisplayWidgets widgets_;
  MessagePresenter presenter_;
  std::atomic<bool> boxes_suppressed_{false};

  DisplayChanges sent_;

  UiDispatcher dispatcher_;
};

}  // namespace vexa::gui
