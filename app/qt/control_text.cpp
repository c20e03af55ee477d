/*
 * Gives one text per control by trying widget classes in turn, for reading and for writing. Both
 * functions test the same classes in the same order, so a text written to a control is looked up
 * in the same place; a class added to one belongs in the other too.
 */
#include "app/qt/control_text.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "app/qt/ip_address_edit.h"

namespace vexa::gui {

QString controlText(const QWidget& control) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) return edit->text();
  if (const auto* address = qobject_cast<const IpAddressEdit*>(&control)) return address->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(&control)) return group->title();
  // A progress bar, for one, lands here: its window title is returned, not its percentage text.
  return control.windowTitle();
}

void setControlText(QWidget& control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
    edit->setText(text);
  } else if (auto* address = qobject_cast<IpAddressEdit*>(&control)) {
    address->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(&control)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setTitle(text);
  } else {
    control.setWindowTitle(text);
  }
}

}  // namespace vexa::gui
