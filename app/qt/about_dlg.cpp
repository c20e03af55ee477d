/*
 * Builds a fixed-size About box from its template, turning each row into a control and letting its
 * push buttons close the box.
 */
#include "app/qt/about_dlg.h"

#include <QPushButton>

#include "app/qt/app_icon.h"
#include "app/qt/control_factory.h"
#include "app/qt/dialog_template.h"
#include "app/qt/dialog_units.h"
#include "app/qt/qt_text.h"

namespace vexa::gui {

namespace {

constexpr Qt::WindowFlags window_flags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent, window_flags) {
  const DialogTemplate& layout = aboutDialogTemplate();
  // The units come from the same font the dialog is given below, so the layout scales with the
  // text it holds.
  const DialogUnits units(dialogFont());
  const QIcon icon = applicationIcon();
  setFont(dialogFont());
  setWindowTitle(toQString(layout.caption));
  setFixedSize(units.size(layout.width, layout.height));
  int index = 0;
  for (const ControlTemplate& entry : layout.controls) {
    QWidget* widget = createControl(entry, index++, *this, units, icon);
    controls_.push_back(widget);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      connect(button, &QPushButton::clicked, this, &QDialog::accept);
      // With more than one push button in the template, the last one would be left with the focus.
      button->setFocus();
    }
  }
}

}  // namespace vexa::gui
