// The display operations as the dialog implements them: on the user-interface thread they act
// at once; from a command's worker thread they arrive in order, reads and message boxes wait
// for their answer, and a dialog going away never leaves the worker hanging.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/control_ids.h"
#include "app/qt/dialog_status_bar.h"
#include "display/dialog_texts.h"
#include "gui_test_support.h"

using vexa::DisplayOperations;
using vexa::MessageIcon;
using vexa::MessageOwner;
using vexa::StopRequest;
using vexa::gui::MainDialog;
using vexa::gui::MessageRequest;
using vexa::gui::testing::BoxRecorder;
using vexa::gui::testing::controlAs;

namespace {

// An upper bound, not a wait: QTRY_VERIFY_WITH_TIMEOUT returns as soon as its condition holds, so
// the ten seconds are spent only when a test is about to fail.
constexpr int generous_ms = 10000;

// Renders the widget off screen and samples the middle row, so the caller sees what the style
// painted rather than the value the widget stores.
QColor pixelAt(QWidget& widget, int x) {
  return widget.grab().toImage().pixelColor(x, widget.height() / 2);
}

}  // namespace

// QtTest runs the private slots one after another. A slot whose name ends in _data fills a table
// first, and its namesake then runs once per row.
class DisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void set_progress_clamps_above_100_data() {
    QTest::addColumn<unsigned>("position");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("left_filled");
    QTest::addColumn<bool>("right_filled");
    QTest::newRow("0 shows an empty bar") << 0u << 0 << false << false;
    QTest::newRow("50 fills the left half") << 50u << 50 << true << false;
    QTest::newRow("100 shows a full bar") << 100u << 100 << true << true;
    QTest::newRow("150 shows a full bar") << 150u << 100 << true << true;
    // The largest 32-bit unsigned value becomes -1 if it is converted to int before it is clamped,
    // so this row passes only when the clamp comes first.
    QTest::newRow("largest position shows a full bar") << 4294967295u << 100 << true << true;
  }
  void set_progress_clamps_above_100() {
    QFETCH(unsigned, position);
    QFETCH(int, value);
    QFETCH(bool, left_filled);
    QFETCH(bool, right_filled);
    MainDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* bar = controlAs<QProgressBar>(dialog, 1047);
    dialog.display().set_progress(vexa::main_board, 37);  // a change either way
    dialog.display().set_progress(vexa::main_board, position);
    QCOMPARE(bar->value(), value);

    const QColor chunk = bar->palette().color(QPalette::Highlight);
    const QColor trough = bar->palette().color(QPalette::Base);
    // Both samples lie three pixels in from their edge, x = 3 and x = width - 4, to keep clear of
    // the frame. At 50 the first falls in the filled half and the second in the empty one.
    QCOMPARE(pixelAt(*bar, 3), left_filled ? chunk : trough);
    QCOMPARE(pixelAt(*bar, bar->width() - 4), right_filled ? chunk : trough);
  }

  void operations_reach_controls_by_board_and_id() {
    MainDialog dialog;
    DisplayOperations& display = dialog.display();
    display.set_status_label(2, "BRD_TIMEOUT");
    display.set_status_pane(0, "Idle....");
    display.set_status_pane(1, "TTD 001.250 sec");
    display.set_control_enabled(vexa::control::program_button, true);
    display.set_control_text(vexa::control::connect_button, "Disconnect Device");
    display.set_control_text(vexa::control::device_ip_field, "127.0.0.51");

    QCOMPARE(controlAs<QLabel>(dialog, 1050)->text(), QStringLiteral("BRD_TIMEOUT"));
    QCOMPARE(dialog.statusBar().paneText(0), QStringLiteral("Idle...."));
    QCOMPARE(dialog.statusBar().paneText(1), QStringLiteral("TTD 001.250 sec"));
    QVERIFY(dialog.control(1011)->isEnabled());
    QCOMPARE(controlAs<QPushButton>(dialog, 1000)->text(), QStringLiteral("Disconnect Device"));
    QCOMPARE(display.control_text(vexa::control::device_ip_field), std::string("127.0.0.51"));
    QCOMPARE(display.control_text(vexa::control::mac_field), std::string(vexa::texts::default_mac));
    // An unknown id reads as an empty string instead of failing, so a caller cannot tell a missing
    // control from an empty field.
    QCOMPARE(display.control_text(1052), std::string());  // there is no control 1052

    display.set_status_label(5, "nowhere");  // no board 5: ignored
    // Pane 1 is read back below because it would show this text if index 2 were pulled down to its
    // neighbour.
    display.set_status_pane(2, "nowhere");
    display.set_progress(7, 10);
    QCOMPARE(dialog.statusBar().paneText(1), QStringLiteral("TTD 001.250 sec"));
  }

  void a_command_on_the_worker_reaches_the_controls_in_order() {
    MainDialog dialog;
    BoxRecorder boxes;
    dialog.setMessagePresenter(boxes.presenter());
    std::string read_back;
    std::thread::id command_thread;
    // The command writes the captured locals from its own thread without a lock. They are read
    // further down only once commandRunning() has turned false, and that order must be kept.
    QVERIFY(dialog.runCommand([&](DisplayOperations& display, const StopRequest&) {
      command_thread = std::this_thread::get_id();
      // Runs past the end on purpose: positions 101 to 120 must leave the bar at 100, the value
      // checked below.
      for (unsigned percent = 0; percent <= 120; ++percent)
        display.set_progress(0, percent);
      display.set_status_label(0, "DONE!");
      display.set_control_text(vexa::control::mac_field, "12-34-56-78-9A-BC");
      // A read queued behind the setters sees what they wrote.
      read_back = display.control_text(vexa::control::mac_field);
      display.message_box("Code Download Successful", "Program", MessageIcon::information,
                          MessageOwner::main_dialog, "");
      display.message_box("no owner", "Program", MessageIcon::error, MessageOwner::none, "");
    }));
    // No race here: the command needs answers to its read and its boxes from this thread, which
    // has not returned to its event loop yet. The wait on the next line runs that loop and so lets
    // the command go on.
    QVERIFY(dialog.commandRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.commandRunning(), generous_ms);

    QVERIFY(command_thread != std::this_thread::get_id());
    QCOMPARE(read_back, std::string("12-34-56-78-9A-BC"));
    QCOMPARE(controlAs<QProgressBar>(dialog, 1042)->value(), 100);
    QCOMPARE(controlAs<QLabel>(dialog, 1048)->text(), QStringLiteral("DONE!"));
    QCOMPARE(boxes.boxes().size(), std::size_t{2});
    const auto& owned = boxes.boxes()[0];
    QCOMPARE(owned.request.text, QStringLiteral("Code Download Successful"));
    QCOMPARE(owned.request.caption, QStringLiteral("Program"));
    QCOMPARE(owned.request.icon, MessageIcon::information);
    QCOMPARE(owned.parent, &dialog);
    QVERIFY(owned.on_ui_thread);
    QCOMPARE(boxes.boxes()[1].parent, nullptr);
    QCOMPARE(boxes.boxes()[1].request.icon, MessageIcon::error);
  }

  void a_message_box_holds_the_command_until_dismissed() {
    MainDialog dialog;
    std::atomic<bool> past_box{false};
    // Starts as true so that the test also fails when the presenter is never called.
    bool past_box_while_up = true;
    dialog.setMessagePresenter([&](QWidget*, const MessageRequest&) {
      // The operator takes a while to read the box.
      QEventLoop reading;
      // The nested loop keeps the user-interface thread handling events for 200 ms. A command that
      // was not held by its box would have time to set past_box before the presenter looks at it.
      QTimer::singleShot(200, &reading, &QEventLoop::quit);
      reading.exec();
      past_box_while_up = past_box;
    });
    QVERIFY(dialog.runCommand([&](DisplayOperations& display, const StopRequest&) {
      display.message_box("Device Found", "Device Status", MessageIcon::information,
                          MessageOwner::main_dialog, "");
      past_box = true;
    }));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.commandRunning(), generous_ms);
    QVERIFY(!past_box_while_up);
    QVERIFY(past_box);
  }

  void closing_the_dialog_never_leaves_the_command_waiting() {
    // Held by pointer so that the test picks the moment of destruction while the captured locals
    // are still alive.
    auto dialog = std::make_unique<MainDialog>();
    bool presenter_called = false;
    dialog->setMessagePresenter([&](QWidget*, const MessageRequest&) { presenter_called = true; });
    std::atomic<bool> about_to_wait{false};
    std::atomic<bool> returned{false};
    // A value no control holds, to tell an empty answer from a read that was never made.
    std::string read_back = "unset";
    QVERIFY(dialog->runCommand([&](DisplayOperations& display, const StopRequest&) {
      // Set just before the box is asked for, so the dialog may start to go away shortly before
      // the command waits or while it does. Both cases must release it.
      about_to_wait = true;
      display.message_box("ERR_PGM00 : No Device Found", "Device Status", MessageIcon::error,
                          MessageOwner::main_dialog, "");
      read_back = display.control_text(vexa::control::device_ip_field);
      display.set_progress(0, 50);  // dropped: the widgets are on their way out
      returned = true;
    }));
    // This thread answers nothing from here on, so the command is stuck waiting for it...
    while (!about_to_wait)
      std::this_thread::yield();
    // ...until the dialog goes away, which must release it rather than deadlock on joining.
    dialog.reset();
    // Checked straight after the reset with no waiting, so the destructor itself has to see the
    // command to its end. That also makes it sound to read read_back here.
    QVERIFY(returned);
    QVERIFY(!presenter_called);
    QCOMPARE(read_back, std::string());
  }
};

QTEST_MAIN(DisplayTest)
#include "gui_display_test.moc"
