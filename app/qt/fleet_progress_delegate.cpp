/*
 * Paints a progress cell in two layers: the ordinary item background, then a progress bar on top.
 * barOption() takes everything it shows from the model's roles, so the delegate keeps no state of
 * its own.
 */
#include "app/qt/fleet_progress_delegate.h"

#include <QApplication>
#include <QStyle>

#include "app/qt/error_colour.h"
#include "app/qt/fleet_table_model.h"

namespace vexa::gui {

QStyleOptionProgressBar FleetProgressDelegate::barOption(const QStyleOptionViewItem& option,
                                                         const QModelIndex& index) {
  QStyleOptionProgressBar bar;
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.state = option.state | QStyle::State_Horizontal;
  bar.direction = option.direction;
  bar.fontMetrics = option.fontMetrics;
  bar.palette = index.data(FleetTableModel::failed_role).toBool() ? errorPalette(option.palette)
                                                                  : option.palette;
  bar.minimum = 0;
  bar.maximum = 100;
  // The sort role gives the bare percent and the display role its text: a unit at 42 percent fills
  // the bar to 42 and reads "42 %".
  bar.progress = index.data(FleetTableModel::sort_role).toInt();
  bar.text = index.data(Qt::DisplayRole).toString();
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  return bar;
}

void FleetProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  // The cell's background and selection first, as any other cell has them.
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // The bar writes the percent itself; left in place, the text would be drawn a second time
  // underneath.
  cell.text.clear();
  QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
  const QStyleOptionProgressBar bar = barOption(option, index);
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

}  // namespace vexa::gui
