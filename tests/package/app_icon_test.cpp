// The application's icon comes from the SVG built into the program: every size is there, and the
// drawing is the chip with the orange arrow on the blue tile, not an empty or stray picture.

#include <QtTest>

#include "app/qt/app_icon.h"

namespace {

// Near enough for antialiasing and the tile's gradient.
bool near(QColor seen, QColor expected) {
  constexpr int tolerance = 24;
  return std::abs(seen.red() - expected.red()) <= tolerance &&
         std::abs(seen.green() - expected.green()) <= tolerance &&
         std::abs(seen.blue() - expected.blue()) <= tolerance && seen.alpha() == 255;
}

}  // namespace

class AppIconTest : public QObject {
  Q_OBJECT

 private slots:
  void holds_every_size() {
    const QIcon icon = vexa::gui::applicationIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
      QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
  }

  // Points on the 64 x 64 grid of app/qt/vexa-update.svg, looked at in each size's pixmap.
  void shows_the_drawing_data() {
    QTest::addColumn<int>("side");
    QTest::newRow("32 px") << 32;
    QTest::newRow("64 px") << 64;
    QTest::newRow("256 px") << 256;
  }
  void shows_the_drawing() {
    QFETCH(int, side);
    const QImage image = vexa::gui::applicationIcon()
                             .pixmap(side, side)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(side, side));
    const auto at = [&](int x, int y) { return image.pixelColor(x * side / 64, y * side / 64); };
    QCOMPARE(at(0, 0).alpha(), 0);  // outside the tile's rounded corner
    QVERIFY2(near(at(32, 10), QColor(255, 166, 0)), "the arrow's shaft");
    QVERIFY2(near(at(30, 46), QColor(235, 240, 245)), "the chip's body");
    QVERIFY2(near(at(8, 32), QColor(28, 75, 137)), "the tile, half way down its gradient");
  }
};

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
