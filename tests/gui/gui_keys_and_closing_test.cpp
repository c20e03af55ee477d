// Keys and closing without a running command: Enter clicks the focused push button and ends
// the dialog anywhere else, Escape and the close box end it at once, F1 and the context menu
// open a fresh About box.

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/qt/about_dialog.h"
#include "app/qt/ip_address_edit.h"
#include "display/dialog_texts.h"
#include "gui_test_support.h"

using vexa::gui::AboutDialog;
using vexa::gui::IpAddressEdit;
using vexa::gui::MainDialog;
using vexa::gui::testing::controlAs;
using vexa::gui::testing::whenShown;

namespace {

QWidget* focusTarget(const MainDialog& dialog, int id) {
  if (auto* address = controlAs<IpAddressEdit>(dialog, id)) return address->octetField(2);
  return dialog.control(id);
}

// Shows the dialog and runs it modally, as the program does, with `action` sent in once it is
// up. Returns the result it closed with, or -1 when it did not close.
int runModal(MainDialog& dialog, const std::function<void()>& action) {
  dialog.show();
  if (!QTest::qWaitForWindowActive(&dialog)) return -1;
  bool closed = false;
  QTimer::singleShot(0, &dialog, action);
  // A dialog that stays open would hang the test: close it late if the action did not.
  QTimer::singleShot(5000, &dialog, [&] {
    if (!closed) dialog.done(-1);
  });
  const int result = dialog.exec();
  closed = true;
  return result;
}

}  // namespace

class KeysAndClosingTest : public QObject {
  Q_OBJECT

 private slots:
  void enter_on_a_push_button_clicks_it_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
  }
  void enter_on_a_push_button_clicks_it() {
    QFETCH(int, key);
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* reset_ip = controlAs<QPushButton>(dialog, 1043);
    reset_ip->setFocus();
    QSignalSpy clicks(reset_ip, &QPushButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(dialog.isVisible());
  }

  void enter_outside_a_push_button_ends_the_dialog_data() {
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::newRow("MAC field, Return") << 1024 << int(Qt::Key_Return);
    QTest::newRow("MAC field, keypad Enter") << 1024 << int(Qt::Key_Enter);
    QTest::newRow("local IP field") << 1041 << int(Qt::Key_Return);
    QTest::newRow("device IP field") << 1040 << int(Qt::Key_Return);
  }
  void enter_outside_a_push_button_ends_the_dialog() {
    QFETCH(int, focus);
    QFETCH(int, key);
    MainDialog dialog;
    const int result = runModal(dialog, [&] {
      QWidget* target = focusTarget(dialog, focus);
      target->setFocus();
      QTest::keyClick(target, Qt::Key(key));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
  }

  void escape_and_the_close_box_end_the_dialog_data() {
    QTest::addColumn<bool>("by_escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close box") << false;
  }
  void escape_and_the_close_box_end_the_dialog() {
    QFETCH(bool, by_escape);
    MainDialog dialog;
    const int result = runModal(dialog, [&] {
      if (by_escape) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      } else {
        dialog.close();  // what the window manager's close box and Alt+F4 ask for
      }
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
  }

  void f1_opens_a_fresh_about_box_each_time() {
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    for (int time = 0; time < 2; ++time) {
      QPointer<AboutDialog> about;
      QString caption;
      const auto close_about =
          whenShown([] { return qobject_cast<AboutDialog*>(QApplication::activeModalWidget()); },
                    [&](QWidget* box) {
                      about = qobject_cast<AboutDialog*>(box);
                      caption = box->windowTitle();
                      QTest::keyClick(box, Qt::Key_Escape);
                    });
      QTest::keyClick(dialog.control(1024), Qt::Key_F1);  // the MAC field passes F1 on
      QCOMPARE(caption, QStringLiteral("VEXA Firmware Update Utility"));
      QVERIFY2(about.isNull(), "the About box lives only while it is open");
    }
    QVERIFY(dialog.isVisible());
  }

  void the_context_menu_offers_the_about_box() {
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QString item;
    QString caption;
    const auto pick_about =
        whenShown([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                  [&](QWidget* popup) {
                    auto* menu = qobject_cast<QMenu*>(popup);
                    item = menu->actions().value(0)->text();
                    QTest::keyClick(menu, Qt::Key_Down);
                    QTest::keyClick(menu, Qt::Key_Return);
                  });
    const auto close_about =
        whenShown([] { return qobject_cast<AboutDialog*>(QApplication::activeModalWidget()); },
                  [&](QWidget* box) {
                    caption = box->windowTitle();
                    QTest::keyClick(box, Qt::Key_Escape);
                  });
    const QPoint inside(10, dialog.height() / 2);
    QContextMenuEvent request(QContextMenuEvent::Mouse, inside, dialog.mapToGlobal(inside));
    QApplication::sendEvent(&dialog, &request);
    QCOMPARE(item, QStringLiteral("&About Fennick"));
    QCOMPARE(caption, QStringLiteral("VEXA Firmware Update Utility"));
  }
};

QTEST_MAIN(KeysAndClosingTest)
#include "gui_keys_and_closing_test.moc"
