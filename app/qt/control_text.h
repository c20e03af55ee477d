#pragma once
// Reads and writes the text of any control the dialogs make, whatever its widget class.

#include <QString>

class QWidget;

namespace vexa::gui {

QString controlText(const QWidget& control);
void setControlText(QWidget& control, const QString& text);

}  // namespace vexa::gui
