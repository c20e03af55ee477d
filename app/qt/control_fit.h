#pragma once
// Fits a dialog template's boxes to their texts in the dialog's font. The template was drawn for
// one font; a desktop font whose letters run wider than that font's average would cut a label
// or crowd a button's text against its edges. Such a box grows into the free space beside it
// (never over another control, never out of its group box or the dialog), so the layout stays
// the template's wherever the text fits.

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace vexa::gui {

// A dynamic property: the texts a control may show later besides the one it holds now (a
// button's other captions, a status label's results). The box is made wide enough for all.
inline constexpr char shown_texts_property[] = "shownTexts";

// Every text the control may show: its current text and those of shown_texts_property.
QStringList textsOf(const QWidget& control);

// The width the control needs to show `text` whole, with the margins its kind keeps around the
// text (a push button's padding, a field's frame and margins); 0 for controls that show no text
// of their own.
int widthNeeded(const QWidget& control, const QString& text);

// Widens each control whose texts do not fit, in template order: a left-aligned text grows to
// the right, a right-aligned one to the left, a button both ways, each first into the side its
// text runs to and then into the other. `gap` pixels stay free between two controls and along
// the group box's and the dialog's edges.
void growToTexts(const std::vector<QWidget*>& controls, int gap);

}  // namespace vexa::gui
