/*
 * Builds the About box from its template in one pass: each row becomes a control, a push button is
 * wired to close the box, and the line edit is kept to show the log file's path. The path is
 * filled in after the loop, and the boxes are grown last, once the texts are set.
 */
#include "app/qt/about_dialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialog_template.h"
#include "app/qt/app_icon.h"
#include "app/qt/control_factory.h"
#include "app/qt/control_fit.h"
#include "app/qt/dialog_units.h"
#include "app/qt/qt_text.h"

namespace vexa::gui {

namespace {

// CustomizeWindowHint drops Qt's default title bar hints, so the window asks only for the ones
// listed here.
constexpr Qt::WindowFlags window_flags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint;

constexpr char no_log_file[] = "not kept (no home folder)";

}  // namespace

AboutDialog::AboutDialog(QWidget* parent, const std::filesystem::path& log_file)
    : QDialog(parent, window_flags) {
  const DialogTemplate& layout = aboutDialogTemplate();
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
      button->setFocus();
    }
    // The template must hold a line edit, since log_field_ is used as soon as the loop ends.
    if (auto* field = qobject_cast<QLineEdit*>(widget)) log_field_ = field;
  }
  const QString file =
      log_file.empty() ? QString::fromLatin1(no_log_file) : QFile::decodeName(log_file.c_str());
  log_field_->setReadOnly(true);
  log_field_->setText(file);
  // Setting the text leaves the cursor at its end; moving it back shows a long path from its
  // start.
  log_field_->setCursorPosition(0);
  log_field_->setToolTip(file);
  log_field_->setAccessibleName(QStringLiteral("Diagnostic log"));
  // The notice's box runs past the dialog's edge; the part inside it must hold the text, as must
  // every other box in the desktop's font.
  growToTexts(controls_, units.x(1));
}

}  // namespace vexa::gui
