#include "app/qt/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QString>

namespace vexa::gui {

namespace {

// a * b / c rounded half away from zero, as the dialog manager's MulDiv does.
int mul_div(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  const long long rounded = product >= 0 ? (product + half) / c : (product - half) / c;
  return static_cast<int>(rounded);
}

int average_width_of(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Windows halves the 52-letter width in two steps and rounds the result up on .5.
  return (width / 26 + 1) / 2;
}

}  // namespace

QFont dialogFont() {
  return QApplication::font();
}

DialogUnits::DialogUnits(const QFont& font)
    : DialogUnits(average_width_of(font), QFontMetrics(font).height()) {}

DialogUnits::DialogUnits(int average_char_width, int char_height)
    : base_x_(average_char_width), base_y_(char_height) {}

int DialogUnits::x(int units) const {
  return mul_div(units, base_x_, 4);
}

int DialogUnits::y(int units) const {
  return mul_div(units, base_y_, 8);
}

QRect DialogUnits::rect(int x_units, int y_units, int width_units, int height_units) const {
  return {x(x_units), y(y_units), x(width_units), y(height_units)};
}

QSize DialogUnits::size(int width_units, int height_units) const {
  return {x(width_units), y(height_units)};
}

}  // namespace vexa::gui
