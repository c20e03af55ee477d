// The About box: its layout, and OK, Enter and Escape close it.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/qt/about_dialog.h"
#include "app/qt/dialog_units.h"
#include "app/qt/qt_text.h"
#include "display/dialog_texts.h"

using vexa::gui::AboutDialog;
using vexa::gui::DialogUnits;

namespace {

// Expected places are computed from the dialog font, as the size check below also does, so the
// test holds whatever pixel size the font has on the machine that runs it.
QRect unitsToPixels(int x, int y, int width, int height) {
  return DialogUnits(vexa::gui::dialogFont()).rect(x, y, width, height);
}

}  // namespace

class AboutDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // Each control is found by its place in controls(): icon 0, version 1, notice 2, OK 3, log
  // caption 4, log field 5. Changing that order breaks the test even when the box looks the same.
  void shows_icon_name_version_and_notice() {
    const AboutDialog about;
    QCOMPARE(about.windowTitle(), QStringLiteral("VEXA Firmware Update Utility"));
    const QSize client = DialogUnits(vexa::gui::dialogFont()).size(239, 81);
    // An equal minimum and maximum mean that the box cannot be resized.
    QCOMPARE(about.minimumSize(), client);
    QCOMPARE(about.maximumSize(), client);
    // Checked before any indexing: a failed QCOMPARE returns from the function, so the indexes 0
    // to 5 used below are in range.
    QCOMPARE(about.controls().size(), std::size_t{6});

    const auto* icon = qobject_cast<QLabel*>(about.controls()[0]);
    QVERIFY(icon != nullptr);
    QVERIFY(!icon->pixmap().isNull());
    QCOMPARE(icon->geometry(), unitsToPixels(14, 14, 21, 20));

    const auto* version = qobject_cast<QLabel*>(about.controls()[1]);
    QCOMPARE(version->text(), QStringLiteral("VEXA Firmware Update Utility, Version 2.0"));
    QCOMPARE(version->geometry(), unitsToPixels(42, 14, 167, 8));
    const auto* notice = qobject_cast<QLabel*>(about.controls()[2]);
    QCOMPARE(notice->text(), vexa::gui::toQString(vexa::texts::about_notice_line));
    // The notice's box runs past the dialog's edge; it ends just inside it.
    const QRect notice_box = unitsToPixels(42, 26, 230, 8);
    // The notice starts at 42 units and is 230 wide, so it would end at 272 in a dialog 239 wide.
    // Its width is therefore cut to end one unit short of the right edge, while its place and
    // height stay as converted.
    const int edge = about.width() - DialogUnits(vexa::gui::dialogFont()).x(1);
    QCOMPARE(notice->geometry(),
             QRect(notice_box.x(), notice_box.y(), edge - notice_box.x(), notice_box.height()));

    const auto* ok = qobject_cast<QPushButton*>(about.controls()[3]);
    QVERIFY(ok != nullptr);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->geometry(), unitsToPixels(180, 61, 50, 14));

    // The diagnostic log's file, in a field that can be read and copied but not changed, and
    // that the OK button keeps out of the tab order.
    const auto* log_caption = qobject_cast<QLabel*>(about.controls()[4]);
    QCOMPARE(log_caption->text(), QStringLiteral("Diagnostic log:"));
    QCOMPARE(log_caption->geometry(), unitsToPixels(42, 36, 190, 8));
    const QLineEdit* log_field = about.logFileField();
    QCOMPARE(about.controls()[5], log_field);
    QVERIFY(log_field->isReadOnly());
    QCOMPARE(log_field->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(log_field->geometry(), unitsToPixels(42, 45, 190, 12));
    // In units the field ends at 45 + 12 = 57 and the button starts at 61; this checks that the
    // gap survives the conversion to pixels.
    QVERIFY(log_field->geometry().bottom() < ok->geometry().top());
  }

  // QtTest pairs this table with the test of the same name without "_data" and runs that test once
  // for each row.
  void ok_enter_and_escape_close_it_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK clicked") << "click" << int(QDialog::Accepted);
    QTest::newRow("Enter") << "enter" << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
  }
  void ok_enter_and_escape_close_it() {
    QFETCH(QString, how);
    QFETCH(int, result);
    AboutDialog about;
    about.show();
    // The box is opened with show(), not exec(), so the test keeps control and can send the input
    // itself.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    auto* ok = qobject_cast<QPushButton*>(about.controls()[3]);
    if (how == "click") QTest::mouseClick(ok, Qt::LeftButton);
    // The key goes to the dialog, not to the button: QDialog answers Return by clicking its
    // default button, which is why OK has to be the default.
    if (how == "enter") QTest::keyClick(&about, Qt::Key_Return);
    if (how == "escape") QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    // Hiding alone does not tell the ways of closing apart; the result does, Accepted for OK and
    // Enter, Rejected for Escape.
    QCOMPARE(about.result(), result);
  }
};

QTEST_MAIN(AboutDlgTest)
#include "gui_about_dialog_test.moc"
