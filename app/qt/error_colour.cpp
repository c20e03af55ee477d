/*
 * Picks a red by the window colour's lightness and puts it into a palette's highlight, leaving the
 * disabled group as it was.
 */
#include "app/qt/error_colour.h"

namespace vexa::gui {

QColor errorColour(const QPalette& palette) {
  const bool dark_theme = palette.color(QPalette::Window).lightnessF() < 0.5;
  return dark_theme ? QColor(0xff, 0x7b, 0x7b) : QColor(0xc0, 0x1c, 0x28);
}

QPalette errorPalette(QPalette palette) {
  const QColor error = errorColour(palette);
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Highlight, error);
    // The dark red's lightness is about 0.43, giving white text; the light red's is about 0.74,
    // giving black.
    palette.setColor(group, QPalette::HighlightedText,
                     error.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black));
  }
  return palette;
}

}  // namespace vexa::gui
