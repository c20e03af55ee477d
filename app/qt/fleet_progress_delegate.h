#pragma once
// Draws the fleet table's progress cells as the style's own progress bar, its text the percent.
// A failed unit's bar stays where it failed and is filled in the error colour, not the
// highlight every other bar has.

#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>

namespace vexa::gui {

class FleetProgressDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // The bar drawn for the cell `index` in `option`'s place: its value, text and palette.
  static QStyleOptionProgressBar barOption(const QStyleOptionViewItem& option,
                                           const QModelIndex& index);
};

}  // namespace vexa::gui
