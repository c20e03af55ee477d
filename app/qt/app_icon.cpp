#include "app/qt/app_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <array>

namespace vexa::gui {

namespace {

// Where app/qt/app_icon.cmake puts the drawing among the program's resources.
const char* const icon_resource = ":/icons/vexa-update.svg";

// Rendered here rather than left to QIcon, which would need Qt's SVG icon-engine plug-in at run
// time; a direct use of QSvgRenderer makes the package depend on the SVG library it links.
QPixmap render(QSvgRenderer& drawing, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  drawing.render(&painter);
  return pixmap;
}

}  // namespace

QIcon applicationIcon() {
  QSvgRenderer drawing{QString::fromLatin1(icon_resource)};
  QIcon icon;
  if (!drawing.isValid()) return icon;
  constexpr std::array sizes{16, 24, 32, 48, 64, 128, 256};
  for (const int size : sizes)
    icon.addPixmap(render(drawing, size));
  return icon;
}

}  // namespace vexa::gui
