#pragma once
// Draws the fleet table's progress cells as the style's own progress bar, its text the percent.

#include <QStyledItemDelegate>

namespace vexa::gui {

class FleetProgressDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace vexa::gui
