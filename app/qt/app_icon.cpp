#include "app/qt/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace vexa::gui {

namespace {

// Everything is drawn on a 64 x 64 grid and scaled to the pixmap's size.
constexpr qreal grid = 64.0;

void drawTile(QPainter& painter) {
  QLinearGradient shade(0, 0, 0, grid);
  shade.setColorAt(0.0, QColor(38, 98, 170));
  shade.setColorAt(1.0, QColor(18, 52, 104));
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
}

void drawChip(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(235, 240, 245));
  for (int i = 0; i < 4; ++i) {
    const qreal across = 20 + i * 7;  // pins on the top and bottom edges
    painter.drawRect(QRectF(across, 30, 3, 4));
    painter.drawRect(QRectF(across, 54, 3, 4));
    const qreal down = 36 + i * 5;  // pins on the left and right edges
    painter.drawRect(QRectF(12, down, 4, 3));
    painter.drawRect(QRectF(48, down, 4, 3));
  }
  painter.drawRoundedRect(QRectF(16, 34, 32, 20), 3, 3);
  painter.setBrush(QColor(18, 52, 104));
  painter.drawEllipse(QPointF(21, 39), 2, 2);
}

void drawArrow(QPainter& painter) {
  QPainterPath arrow;
  arrow.moveTo(28, 6);
  arrow.lineTo(36, 6);
  arrow.lineTo(36, 16);
  arrow.lineTo(43, 16);
  arrow.lineTo(32, 28);
  arrow.lineTo(21, 16);
  arrow.lineTo(28, 16);
  arrow.closeSubpath();
  painter.setPen(QPen(QColor(120, 60, 0), 1.2));
  painter.setBrush(QColor(255, 166, 0));
  painter.drawPath(arrow);
}

QPixmap drawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / grid, size / grid);
  drawTile(painter);
  drawChip(painter);
  drawArrow(painter);
  return pixmap;
}

}  // namespace

QIcon applicationIcon() {
  QIcon icon;
  constexpr std::array sizes{16, 24, 32, 48, 64, 128, 256};
  for (const int size : sizes)
    icon.addPixmap(drawIcon(size));
  return icon;
}

}  // namespace vexa::gui
