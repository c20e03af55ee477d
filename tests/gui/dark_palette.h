#pragma once
// A dark desktop theme's palette, as dark themes of the common desktops colour their windows,
// for the tests and the screenshots that show the dialog in a dark theme.

#include <QColor>
#include <QPalette>

namespace vexa::gui::testing {

inline QPalette darkPalette() {
  QPalette palette(QColor(49, 54, 59));  // window and buttons
  palette.setColor(QPalette::Window, QColor(49, 54, 59));
  palette.setColor(QPalette::WindowText, QColor(239, 240, 241));
  palette.setColor(QPalette::Base, QColor(35, 38, 41));
  palette.setColor(QPalette::AlternateBase, QColor(49, 54, 59));
  palette.setColor(QPalette::Text, QColor(239, 240, 241));
  palette.setColor(QPalette::Button, QColor(49, 54, 59));
  palette.setColor(QPalette::ButtonText, QColor(239, 240, 241));
  palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
  palette.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
  palette.setColor(QPalette::ToolTipBase, QColor(49, 54, 59));
  palette.setColor(QPalette::ToolTipText, QColor(239, 240, 241));
  palette.setColor(QPalette::Light, QColor(64, 70, 76));
  palette.setColor(QPalette::Midlight, QColor(56, 62, 67));
  palette.setColor(QPalette::Mid, QColor(98, 108, 118));
  palette.setColor(QPalette::Dark, QColor(24, 26, 28));
  palette.setColor(QPalette::Shadow, QColor(16, 17, 18));
  palette.setColor(QPalette::PlaceholderText, QColor(161, 169, 177));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(161, 169, 177));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(161, 169, 177));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(161, 169, 177));
  return palette;
}

}  // namespace vexa::gui::testing
