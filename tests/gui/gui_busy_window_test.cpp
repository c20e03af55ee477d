// While a command runs on the worker the window says so: the pointer shows the wait cursor over
// every control (the text fields' own I-beam included) and the controls take no input, until
// the command has ended, a closing message box included. Then each control has its own pointer
// and takes input again.

#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/control_ids.h"
#include "gui_test_support.h"

using vexa::DisplayOperations;
using vexa::MessageIcon;
using vexa::MessageOwner;
using vexa::StopRequest;
using vexa::gui::MainDialog;
using vexa::gui::testing::clickThroughWindow;
using vexa::gui::testing::whenShown;

namespace {

constexpr int generous_ms = 10000;

// The pointer the operator sees at `point` of the dialog: that of the widget under it or, as Qt
// picks it, of its nearest ancestor that set one; the arrow when none did.
Qt::CursorShape pointerAt(const QWidget& dialog, QPoint point) {
  const QWidget* widget = dialog.childAt(point);
  while (widget != nullptr && !widget->testAttribute(Qt::WA_SetCursor))
    widget = widget->parentWidget();
  return widget == nullptr ? Qt::ArrowCursor : widget->cursor().shape();
}

QPoint middleOf(const MainDialog& dialog, const QWidget& control) {
  return control.mapTo(&dialog, control.rect().center());
}

// The controls an operator can point at: the template's and the status bar.
std::vector<const QWidget*> pointable(const MainDialog& dialog) {
  std::vector<const QWidget*> all(dialog.controls().begin(), dialog.controls().end());
  all.push_back(dialog.control(59393));
  return all;
}

QWidget* shownMessageBox() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible()) return window;
  }
  return nullptr;
}

// A command that waits, at most about `generous_ms`, for the test to let it go, then shows a box.
MainDialog::Command heldCommand(const std::atomic<bool>& release) {
  return [&release](DisplayOperations& display, const StopRequest&) {
    for (int waited_ms = 0; waited_ms < generous_ms && !release; ++waited_ms)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    display.message_box("Device Found", "Device Status", MessageIcon::information,
                        MessageOwner::main_dialog, "");
  };
}

}  // namespace

class BusyWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void the_wait_cursor_shows_until_the_command_and_its_box_end() {
    MainDialog dialog;  // the real message box, dismissed below as an operator would
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QWidget* mac = dialog.control(vexa::control::mac_field);
    QCOMPARE(pointerAt(dialog, middleOf(dialog, *mac)), Qt::IBeamCursor);

    std::atomic<bool> release{false};
    QVERIFY(dialog.runCommand(heldCommand(release)));
    for (const QWidget* control : pointable(dialog)) {
      QVERIFY2(pointerAt(dialog, middleOf(dialog, *control)) == Qt::WaitCursor,
               qPrintable(control->objectName()));
    }
    // (Typing, not a button: a click that got through would send to the network.)
    auto* mac_edit = qobject_cast<QLineEdit*>(dialog.control(vexa::control::mac_field));
    const QString mac_before = mac_edit->text();
    clickThroughWindow(dialog, vexa::control::mac_field);
    QTest::keyClick(mac_edit, Qt::Key_End);
    QTest::keyClicks(mac_edit, "Z");
    QCOMPARE(mac_edit->text(), mac_before);

    // While the command waits for its box to be read, it has not ended: the window stays busy.
    bool box_shown = false;
    Qt::CursorShape over_dialog_while_box_up = Qt::ArrowCursor;
    const auto read_box = whenShown(shownMessageBox, [&](QWidget* box) {
      box_shown = true;
      over_dialog_while_box_up = pointerAt(dialog, middleOf(dialog, *mac));
      qobject_cast<QMessageBox*>(box)->accept();
    });
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.commandRunning(), generous_ms);
    QVERIFY(box_shown);
    QCOMPARE(over_dialog_while_box_up, Qt::WaitCursor);

    for (const QWidget* control : pointable(dialog)) {
      QVERIFY2(pointerAt(dialog, middleOf(dialog, *control)) != Qt::WaitCursor,
               qPrintable(control->objectName()));
    }
    QCOMPARE(pointerAt(dialog, middleOf(dialog, *mac)), Qt::IBeamCursor);
    QTest::keyClick(mac_edit, Qt::Key_End);
    QTest::keyClicks(mac_edit, "Z");
    QCOMPARE(mac_edit->text(), mac_before + "Z");
  }

  void a_second_command_finds_the_window_busy_again() {
    MainDialog dialog;
    vexa::gui::testing::BoxRecorder boxes;
    dialog.setMessagePresenter(boxes.presenter());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint program = middleOf(dialog, *dialog.control(vexa::control::program_button));
    for (int run = 0; run < 2; ++run) {
      std::atomic<bool> release{false};
      QVERIFY(dialog.runCommand(heldCommand(release)));
      QCOMPARE(pointerAt(dialog, program), Qt::WaitCursor);
      release = true;
      QTRY_VERIFY_WITH_TIMEOUT(!dialog.commandRunning(), generous_ms);
      QCOMPARE(pointerAt(dialog, program), Qt::ArrowCursor);
    }
    QCOMPARE(boxes.boxes().size(), std::size_t{2});
  }
};

QTEST_MAIN(BusyWindowTest)
#include "gui_busy_window_test.moc"
