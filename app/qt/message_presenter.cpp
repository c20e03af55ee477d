/*
 * Shows a command's message box and returns once it is closed, while a nested event loop keeps
 * events handled. Each box carries a property mark, by which dismissMessageBoxes() finds it among
 * the application's windows and closes it, ending that loop.
 */
#include "app/qt/message_presenter.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>

namespace vexa::gui {

namespace {

constexpr char command_box_property[] = "vexaCommandBox";

QMessageBox::Icon boxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::information:
      return QMessageBox::Information;
    case MessageIcon::warning:
      return QMessageBox::Warning;
    case MessageIcon::error:
      return QMessageBox::Critical;
    case MessageIcon::none:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void showMessageBox(QWidget* owner, const MessageRequest& request) {
  QMessageBox box(boxIcon(request.icon), request.caption, request.text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  if (!request.details.isEmpty()) box.setDetailedText(request.details);
  box.setProperty(command_box_property, true);
  if (owner != nullptr) {
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    return;
  }
  // exec() would make the box block every window; one without an owner must not.
  QEventLoop wait;
  QObject::connect(&box, &QDialog::finished, &wait, &QEventLoop::quit);
  box.show();
  wait.exec();
}

void dismissMessageBoxes() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box != nullptr && box->property(command_box_property).toBool() && box->isVisible()) {
      // Rejecting ends the wait, but the box lives on the stack of showMessageBox() and goes only
      // after its loop has returned, so the pointers still to be visited stay valid.
      box->reject();
    }
  }
}

}  // namespace vexa::gui
