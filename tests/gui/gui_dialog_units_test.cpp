// Dialog units to pixels, checked with the base units of the classic 8-point dialog font
// (average character width 6, height 13), where the results are known from Windows; and the
// font they are taken from, the desktop's.

#include <QtTest>

#include "app/qt/dialog_units.h"

using vexa::gui::DialogUnits;

class DialogUnitsTest : public QObject {
  Q_OBJECT

 private slots:
  void converts_like_the_dialog_manager_data() {
    QTest::addColumn<int>("x_units");
    QTest::addColumn<int>("y_units");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("main dialog client area") << 385 << 224 << QSize(578, 364);
    QTest::newRow("about box") << 239 << 81 << QSize(359, 132);
    QTest::newRow("one unit rounds half up") << 1 << 1 << QSize(2, 2);
    QTest::newRow("halves round up") << 3 << 3 << QSize(5, 5);
    QTest::newRow("exact multiples") << 4 << 8 << QSize(6, 13);
    QTest::newRow("zero") << 0 << 0 << QSize(0, 0);
  }
  void converts_like_the_dialog_manager() {
    QFETCH(int, x_units);
    QFETCH(int, y_units);
    QFETCH(QSize, pixels);
    const DialogUnits units(6, 13);
    QCOMPARE(units.size(x_units, y_units), pixels);
  }

  void rect_converts_each_number_on_its_own() {
    const DialogUnits units(6, 13);
    // "Connect Device": 285, 55, 86 x 14.
    QCOMPARE(units.rect(285, 55, 86, 14), QRect(428, 89, 129, 23));
  }

  // The dialogs take the desktop's font as it is, family and size, rather than a fixed size.
  void the_dialog_font_is_the_desktops() {
    const QFont before = QApplication::font();
    const QFont desktop(QStringLiteral("DejaVu Sans"), 14);
    QApplication::setFont(desktop);
    const QFont font = vexa::gui::dialogFont();
    QApplication::setFont(before);
    QCOMPARE(font.family(), desktop.family());
    QCOMPARE(font.pointSize(), 14);
  }

  void follows_the_font() {
    QFont small = vexa::gui::dialogFont();
    QFont large = small;
    large.setPointSize(small.pointSize() * 2);
    const DialogUnits from_small(small);
    const DialogUnits from_large(large);
    QVERIFY(from_small.averageCharWidth() > 0);
    QVERIFY(from_large.averageCharWidth() > from_small.averageCharWidth());
    QVERIFY(from_large.charHeight() > from_small.charHeight());
  }
};

QTEST_MAIN(DialogUnitsTest)
#include "gui_dialog_units_test.moc"
