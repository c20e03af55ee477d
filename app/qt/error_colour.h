#pragma once
// The colour that marks a failure, for what the style would otherwise draw in the highlight
// colour (a failed unit's progress bar). Qt's palette has no role for it, so it is a red chosen
// against the palette's own background: darker on a light theme, lighter on a dark one, so it
// reads as clearly as the highlight it replaces.

#include <QColor>
#include <QPalette>

namespace vexa::gui {

QColor errorColour(const QPalette& palette);

// `palette` with its highlight (what bars and selections are filled with) in the error colour.
QPalette errorPalette(QPalette palette);

}  // namespace vexa::gui
