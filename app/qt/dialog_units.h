#pragma once
// Converts the dialog-unit coordinates of a dialog template into pixels the way the Windows
// dialog manager does: one horizontal unit is a quarter of the dialog font's average character
// width, one vertical unit an eighth of its height. Keeping the templates in dialog units lets the
// layout follow the font instead of fixed pixel numbers.

#include <QFont>
#include <QRect>
#include <QSize>

namespace vexa::gui {

// The dialogs' font: the desktop's user-interface font, its family and its size, as the platform
// theme hands it to the application. The dialog units follow it, so a technician who sets a
// larger font gets a larger dialog.
QFont dialogFont();

class DialogUnits {
 public:
  // The font's average width of "A".."Z" and "a".."z", rounded as Windows rounds it, and its
  // height.
  explicit DialogUnits(const QFont& font);
  DialogUnits(int average_char_width, int char_height);

  int averageCharWidth() const { return base_x_; }
  int charHeight() const { return base_y_; }

  int x(int units) const;
  int y(int units) const;
  // Each of the four numbers is converted on its own, as the template's x, y, cx and cy are.
  QRect rect(int x_units, int y_units, int width_units, int height_units) const;
  QSize size(int width_units, int height_units) const;

 private:
  int base_x_;
  int base_y_;
};

}  // namespace vexa::gui
