/*
 * Carries what a command shows or asks from its worker thread to the widgets, which only the
 * user-interface thread may touch. Writes are posted and not waited for; reading a control and
 * showing a message box need an answer, so those calls wait. Progress, label and pane writes are
 * posted only if sent_ reports a change.
 */
#include "app/qt/qt_display.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "app/qt/control_text.h"
#include "app/qt/dialog_status_bar.h"
#include "app/qt/qt_text.h"

namespace vexa::gui {

namespace {

constexpr unsigned full_bar = 100;

}  // namespace

QtDisplay::QtDisplay(DisplayWidgets widgets)
    : widgets_(std::move(widgets)), presenter_(showMessageBox) {}

void QtDisplay::set_progress(unsigned board, unsigned position) {
  if (board >= board_count) return;
  // QProgressBar ignores a value above its maximum; a position past the end shows a full bar.
  const unsigned value = std::min(position, full_bar);
  // Asked with the clamped value: positions 130 and 150 both reach it as 100.
  if (!sent_.progress_changed(board, value)) return;
  QProgressBar* bar = widgets_.bars[board];
  dispatcher_.post([bar, value] { bar->setValue(static_cast<int>(value)); });
}

void QtDisplay::set_status_label(unsigned board, std::string_view text) {
  if (board >= board_count) return;
  if (!sent_.label_changed(board, text)) return;
  QLabel* label = widgets_.labels[board];
  // The text is converted before posting, as the caller's view may no longer be valid when the
  // closure runs.
  dispatcher_.post([label, board, shown = toQString(text)] {
    label->setText(shown);
    label->setAccessibleName(boardStatusName(board, shown));
  });
}

// The board must be below board_count, as it is not checked here. Status "DONE!" gives the caption
// followed by " status: DONE!"; an empty status ends the name at " status".
QString boardStatusName(unsigned board, const QString& status) {
  QString name = toQString(board_rows[board].caption) + QStringLiteral(" status");
  if (!status.isEmpty()) name += QStringLiteral(": ") + status;
  return name;
}

void QtDisplay::set_status_pane(unsigned pane, std::string_view text) {
  if (pane >= DisplayChanges::pane_count) return;
  if (!sent_.pane_changed(pane, text)) return;
  DialogStatusBar* bar = widgets_.status_bar;
  dispatcher_.post([bar, index = static_cast<int>(pane), shown = toQString(text)] {
    bar->setPaneText(index, shown);
  });
}

void QtDisplay::set_control_enabled(int control_id, bool enabled) {
  dispatcher_.post([this, control_id, enabled] {
    // Looked up when the closure runs; an id without a control is passed over.
    if (QWidget* control = widgets_.control(control_id)) control->setEnabled(enabled);
  });
}

void QtDisplay::set_control_text(int control_id, std::string_view text) {
  dispatcher_.post([this, control_id, shown = toQString(text)] {
    if (QWidget* control = widgets_.control(control_id)) setControlText(*control, shown);
  });
}

std::string QtDisplay::control_text(int control_id) {
  return dispatcher_.call<std::string>(
      [this, control_id] {
        const QWidget* control = widgets_.control(control_id);
        // An unknown id reads the same as an empty field.
        return control == nullptr ? std::string() : toUtf8(controlText(*control));
      },
      std::string());
}

void QtDisplay::message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageOwner owner, std::string_view details) {
  // Checked before the call too, so a command reporting while the program closes goes on without
  // waiting for the user-interface thread.
  if (boxes_suppressed_) return;
  MessageRequest request{toQString(text), toQString(caption), icon, owner, toQString(details)};
  dispatcher_.call<bool>(
      [this, request = std::move(request)] {
        // The program may have started closing while this call was on its way.
        if (boxes_suppressed_) return true;
        QWidget* parent = request.owner == MessageOwner::main_dialog ? widgets_.dialog : nullptr;
        presenter_(parent, request);
        return true;
      },
      false);
}

void QtDisplay::setMessagePresenter(MessagePresenter presenter) {
  presenter_ = std::move(presenter);
}

}  // namespace vexa::gui
