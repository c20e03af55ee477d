// The IPv4 address field: always four numbers 0..255, dotted decimal in and out, typed the way
// operators type addresses, and one stop in the tab order.

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app/qt/ip_address_edit.h"

using vexa::gui::IpAddressEdit;

// Drives an IpAddressEdit through setText() and through simulated keys, then compares text() or
// the focused widget with what is expected. Qt Test runs each private slot as a test, and a slot
// ending in _data supplies the rows for the slot of the same name, which fetches them by column
// name. Tests that depend on focus first show the window and wait until it is active, then reach
// single octets through octetField(), numbered 0 to 3 from the left.
class IpAddressEditTest : public QObject {
  Q_OBJECT

 private slots:
  void set_text_reads_back_as_four_numbers_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("plain address") << "192.168.1.200"
                                   << "192.168.1.200";
    QTest::newRow("highest") << "255.255.255.255"
                             << "255.255.255.255";
    QTest::newRow("leading zeros dropped") << "010.001.000.7"
                                           << "10.1.0.7";
    QTest::newRow("octet above 255 becomes 255") << "300.1.2.3"
                                                 << "255.1.2.3";
    QTest::newRow("missing octets are 0") << "10.20"
                                          << "10.20.0.0";
    QTest::newRow("unreadable octet is 0") << "1.x.3.4"
                                           << "1.0.3.4";
    QTest::newRow("empty") << ""
                           << "0.0.0.0";
    QTest::newRow("extra octet ignored") << "1.2.3.4.5"
                                         << "1.2.3.4";
  }
  void set_text_reads_back_as_four_numbers() {
    QFETCH(QString, written);
    QFETCH(QString, read);
    IpAddressEdit field;
    // The field is never shown here, so the conversion has to work without a window or focus.
    field.setText(written);
    QCOMPARE(field.text(), read);
  }

  void typing_fills_the_octets_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");
    QTest::newRow("dots move on") << "10.0.0.7"
                                  << "10.0.0.7";
    // 192 and 168 each fill an octet and move on, the last 1 lands in the third, and the untouched
    // fourth reads as 0.
    QTest::newRow("a third digit moves on") << "1921681"
                                            << "192.168.1.0";
    QTest::newRow("space moves on like a dot") << "127 0 0 51"
                                               << "127.0.0.51";
    QTest::newRow("above 255 is cut to 255") << "999"
                                             << "255.0.0.0";
    // The refused letter does not end the octet: 1 and 2 join into 12 before the dot moves on.
    QTest::newRow("letters are refused") << "1a2.3"
                                         << "12.3.0.0";
    QTest::newRow("a dot on an empty octet stays put") << "..5"
                                                       << "5.0.0.0";
  }
  void typing_fills_the_octets() {
    QFETCH(QString, typed);
    QFETCH(QString, read);
    IpAddressEdit field;
    field.setText("0.0.0.0");
    field.show();
    // Without an active window setFocus() does not make the octet the application's focus widget,
    // and the key loop below would have no target.
    QVERIFY(QTest::qWaitForWindowActive(&field));
    // Blank octets keep the zeros from setText() out of the typed digits; those never typed into
    // still read as 0.
    for (int i = 0; i < 4; ++i)
      field.octetField(i)->clear();
    field.octetField(0)->setFocus();
    // The focus widget is looked up again for every character because a dot, a space or a third
    // digit may have moved it to the next octet.
    for (const QChar c : typed)
      QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QCOMPARE(field.text(), read);
  }

  void backspace_at_an_octet_start_goes_back() {
    IpAddressEdit field;
    field.setText("1.2.3.4");
    field.show();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.octetField(2)->setFocus();
    field.octetField(2)->setCursorPosition(0);
    QTest::keyClick(field.octetField(2), Qt::Key_Backspace);
    QCOMPARE(QApplication::focusWidget(), field.octetField(1));
    QTest::keyClick(field.octetField(1), Qt::Key_Backspace);
    QCOMPARE(field.text(), QStringLiteral("1.0.3.4"));  // the blank octet reads as 0
  }

  void a_blank_octet_shows_0_when_left() {
    IpAddressEdit field;
    field.setText("1.2.3.4");
    field.show();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.octetField(1)->setFocus();
    field.octetField(1)->clear();
    field.octetField(2)->setFocus();
    // Checks the octet's own text, since the field's text() reads a blank octet as 0 anyway.
    QCOMPARE(field.octetField(1)->text(), QStringLiteral("0"));
  }

  void tab_leaves_the_whole_field() {
    QWidget window;
    auto* before = new QPushButton("before", &window);
    auto* field = new IpAddressEdit(&window);
    auto* after = new QPushButton("after", &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(field);
    layout->addWidget(after);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field->octetField(0));
    QTest::keyClicks(field->octetField(0), "10.");  // now in the second octet
    QCOMPARE(QApplication::focusWidget(), field->octetField(1));
    // Tab from the second octet must skip the third and fourth.
    QTest::keyClick(field->octetField(1), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    // Going backwards enters at the first octet, not the last, so one more Backtab leaves the
    // field.
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), field->octetField(0));
    QTest::keyClick(field->octetField(0), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), before);
  }
};

QTEST_MAIN(IpAddressEditTest)
#include "gui_ip_address_edit_test.moc"
