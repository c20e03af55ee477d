// The Connect button against the simulated device on loopback: the controls after each
// outcome, a window that takes no input while the attempt runs, and closing during it.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <chrono>
#include <memory>
#include <optional>

#include "app/control_ids.h"
#include "app/qt/dialog_status_bar.h"
#include "gui_test_support.h"
#include "sim/sim_device.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_network.h"

using namespace std::chrono_literals;
using vexa::MessageIcon;
using vexa::gui::MainDialog;
using vexa::gui::testing::BoxRecorder;
using vexa::gui::testing::controlAs;
using vexa::testing::Suite;
using vexa::testing::TestNet;

namespace {

// This file's blocks: one per test, one per row of a table test.
enum Block : int {
  // These numbers go to net() as block indexes, so each test or table row gets its own. The
  // outcome rows add 0 to 3 to this one.
  outcomes,  // one per outcome: 0..3
  // The + 4 leaves room for the four outcome rows. A fifth row there would land on block 4, which
  // this test already uses, so raise the offset together with the table.
  no_input_while_running = outcomes + 4,
  closing,  // one per way of closing: 5..7
};

TestNet net(int block) {
  return vexa::testing::test_net(Suite::gui_connect, static_cast<unsigned>(block));
}

// Upper bound for the waits, in milliseconds. They return as soon as their condition holds, so it
// costs time only on failure, but it must stay well above the 500 and 1500 ms reply time-outs used
// below.
constexpr int generous_ms = 15000;
// Enabled only while a device is connected; the address fields are checked for the opposite state
// in each row of the outcome table.
constexpr std::array connected_only{1010, 1011, 1012, 1013, 1014};
constexpr std::array address_fields{1024, 1040, 1041};

// The main dialog, shown, talking to the device of `net` with a short reply time-out so a
// missing device costs `timeout` rather than the protocol's three seconds, on the port the
// simulated device listens on (moved up when not root, see test_port).
class DialogUnderTest {
 public:
  // The presenter records the boxes, so none waits for a person to dismiss it. Time-out, port and
  // address are all set before any click can start an attempt.
  DialogUnderTest(const TestNet& net, std::chrono::milliseconds timeout) {
    dialog.setMessagePresenter(boxes.presenter());
    dialog.commandLink().set_receive_timeout_for_testing(timeout);
    dialog.commandLink().set_port_for_testing(vexa::testing::test_port(vexa::link::device_port));
    dialog.display().set_control_text(vexa::control::device_ip_field, net.device_text());
    dialog.show();
  }
  // Returns while the command may still be running, so a test can act during the attempt or call
  // waitForCommand() next.
  void clickConnect() { QTest::mouseClick(dialog.control(1000), Qt::LeftButton); }
  // Keeps handling events while it waits and gives false when the time runs out. It is true at
  // once when no command runs, so it does not prove that one had started.
  bool waitForCommand() {
    return QTest::qWaitFor([this] { return !dialog.commandRunning(); }, generous_ms);
  }

  MainDialog dialog;
  BoxRecorder boxes;
};

std::unique_ptr<vexa::sim::SimDevice> startDevice(const TestNet& net,
                                                  vexa::sim::LinkFaults faults = {}) {
  vexa::sim::SimOptions options = vexa::testing::sim_options(net);
  options.link_faults = std::move(faults);
  auto device = std::make_unique<vexa::sim::SimDevice>(std::move(options));
  // A result that tests true means the start failed; the caller then gets null and must check for
  // it. Otherwise the caller owns the device and has to keep it for as long as it should answer.
  if (device->start()) return nullptr;
  return device;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data fills its
// table first, one run per row.
class ConnectTest : public QObject {
  Q_OBJECT

 private slots:
  void each_outcome_sets_the_controls_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("device");  // "answers", "refuses" or "absent"
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("box");
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("file_controls_enabled");
    QTest::addColumn<bool>("address_fields_enabled");
    QTest::addColumn<QString>("pane0");
    QTest::addColumn<QString>("pane1");
    QTest::newRow("connected") << outcomes + 0 << "answers" << 1 << "Device Found"
                               << MessageIcon::information << "Disconnect Device" << true << false
                               << "Idle...."
                               << "TTD 000.000 sec";
    // No device is started for this row, so the attempt ends by the 500 ms time-out. The refused
    // row below reaches the same controls and box with a device running.
    QTest::newRow("no device: silence")
        << outcomes + 1 << "absent" << 1 << "ERR_PGM00 : No Device Found" << MessageIcon::error
        << "Connect Ethernet" << false << true << "Not Connected...."
        << "TTD ---.--- sec";
    QTest::newRow("no device: refused")
        << outcomes + 2 << "refuses" << 1 << "ERR_PGM00 : No Device Found" << MessageIcon::error
        << "Connect Ethernet" << false << true << "Not Connected...."
        << "TTD ---.--- sec";
    // Two clicks: the first connects, the second disconnects. The button then reads "Connect
    // Device", not the "Connect Ethernet" of a failed attempt.
    QTest::newRow("disconnected") << outcomes + 3 << "answers" << 2 << "Device Disconnected"
                                  << MessageIcon::information << "Connect Device" << false << true
                                  << "Not Connected...."
                                  << "TTD ---.--- sec";
  }
  void each_outcome_sets_the_controls() {
    QFETCH(int, block);
    QFETCH(QString, device);
    QFETCH(int, clicks);
    QFETCH(QString, box);
    QFETCH(MessageIcon, icon);
    QFETCH(QString, button);
    QFETCH(bool, file_controls_enabled);
    QFETCH(bool, address_fields_enabled);
    QFETCH(QString, pane0);
    QFETCH(QString, pane1);
    std::unique_ptr<vexa::sim::SimDevice> sim;
    if (device != "absent") {
      vexa::sim::LinkFaults faults;
      if (device == "refuses") faults.refusal = 0x00;
      sim = startDevice(net(block), faults);
      QVERIFY(sim != nullptr);
    }
    // Declared after the device, so it is destroyed first and the device outlives the dialog that
    // talks to it.
    DialogUnderTest under_test(net(block), 500ms);
    MainDialog& dialog = under_test.dialog;
    for (int click = 0; click < clicks; ++click) {
      // Without these values the loop over the board rows at the end would pass even if
      // disconnecting cleared nothing.
      if (click == 1) {  // leave traces of a run for the disconnect to clear
        dialog.display().set_progress(2, 60);
        dialog.display().set_status_label(4, "ERROR");
      }
      under_test.clickConnect();
      // The window takes no input during a command, so a second click sent before this wait would
      // be lost.
      QVERIFY(under_test.waitForCommand());
    }

    const auto& shown = under_test.boxes.boxes();
    // One box per click; the checks below look at the last, so the disconnected row expects two
    // and compares the second.
    QCOMPARE(shown.size(), std::size_t(clicks));
    QCOMPARE(shown.back().request.text, box);
    QCOMPARE(shown.back().request.caption, QStringLiteral("Device Status"));
    QCOMPARE(shown.back().request.icon, icon);
    QCOMPARE(shown.back().parent, &dialog);
    QCOMPARE(controlAs<QPushButton>(dialog, 1000)->text(), button);
    for (const int id : connected_only) {
      QVERIFY2(dialog.control(id)->isEnabled() == file_controls_enabled,
               qPrintable(QString::number(id)));
    }
    for (const int id : address_fields) {
      QVERIFY2(dialog.control(id)->isEnabled() == address_fields_enabled,
               qPrintable(QString::number(id)));
    }
    QVERIFY(dialog.control(1043)->isEnabled());
    QCOMPARE(dialog.statusBar().paneText(0), pane0);
    QCOMPARE(dialog.statusBar().paneText(1), pane1);
    for (const vexa::BoardRow& row : vexa::board_rows) {
      QCOMPARE(controlAs<QProgressBar>(dialog, row.progress_bar)->value(), 0);
      QCOMPARE(controlAs<QLabel>(dialog, row.status_label)->text(), QString());
    }
  }

  void the_window_takes_no_input_while_the_attempt_runs() {
    DialogUnderTest under_test(net(no_input_while_running), 1500ms);  // nobody at this address
    MainDialog& dialog = under_test.dialog;
    auto* reset_ip = controlAs<QPushButton>(dialog, 1043);
    auto* mac = controlAs<QLineEdit>(dialog, 1024);
    const QString mac_before = mac->text();
    QSignalSpy reset_clicks(reset_ip, &QPushButton::clicked);

    under_test.clickConnect();
    // Shows that the attempt is under way; the input below proves nothing unless it arrives during
    // it.
    QVERIFY(dialog.commandRunning());
    QTest::mouseClick(reset_ip, Qt::LeftButton);
    QTest::keyClicks(mac, "Z");
    QTest::mouseClick(dialog.control(1000), Qt::LeftButton);  // no second attempt either
    QCOMPARE(reset_clicks.count(), 0);
    QCOMPARE(mac->text(), mac_before);
    // Blocked, not disabled: the controls keep the state the command gives them.
    QVERIFY(reset_ip->isEnabled());
    QVERIFY(mac->isEnabled());

    QVERIFY(under_test.waitForCommand());
    // A single box also shows that the second click on Connect was dropped, not kept for later.
    QCOMPARE(under_test.boxes.boxes().size(), std::size_t{1});
    // The same click now counts, so the zero above came from the blocking and not from a click
    // that misses the button.
    QTest::mouseClick(reset_ip, Qt::LeftButton);
    QCOMPARE(reset_clicks.count(), 1);
  }

  void closing_during_the_attempt_asks_first_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<bool>("by_escape");
    QTest::addColumn<bool>("stop");
    QTest::newRow("close box, stop") << closing + 0 << false << true;
    QTest::newRow("close box, go on") << closing + 1 << false << false;
    QTest::newRow("Escape, stop") << closing + 2 << true << true;
  }
  void closing_during_the_attempt_asks_first() {
    QFETCH(int, block);
    QFETCH(bool, by_escape);
    QFETCH(bool, stop);
    DialogUnderTest under_test(net(block), 1500ms);
    MainDialog& dialog = under_test.dialog;
    int questions = 0;
    // Stands in for the question to the operator: it counts the calls and gives the row's answer,
    // true meaning stop and close.
    dialog.setStopConfirmation([&](const QString&) {
      ++questions;
      return stop;
    });

    under_test.clickConnect();
    QVERIFY(dialog.commandRunning());
    if (by_escape) {
      // Escape goes to a text field, as if typed there. It must still raise the question although
      // typing is blocked.
      QTest::keyClick(dialog.control(1024), Qt::Key_Escape);
    } else {
      dialog.close();
    }
    // Handles events until the question has come, as it need not have been asked by the time
    // close() or the key press returns.
    QTRY_COMPARE_WITH_TIMEOUT(questions, 1, generous_ms);
    QCOMPARE(dialog.stopRequested(), stop);
    // Checked before the wait below, because after a stop answer the window goes away once the
    // command ends.
    QVERIFY2(dialog.isVisible(), "the window stays until the command has returned");

    QVERIFY(under_test.waitForCommand());
    // After "stop" the window has to close by itself; after "go on" it is still open and this
    // passes at once.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.isVisible(), !stop, generous_ms);
    if (stop) {
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
      QVERIFY2(under_test.boxes.boxes().empty(), "a closing program skips the command's boxes");
    } else {
      // Going on leaves the attempt to its usual end, the time-out's error box.
      QCOMPARE(under_test.boxes.texts(), QStringList{"ERR_PGM00 : No Device Found"});
    }
    // Checked again at the end: the close that follows the command must not ask a second time.
    QCOMPARE(questions, 1);
  }
};

// Supplies main() with an application object. The moc output is included after it because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(ConnectTest)
#include "gui_connect_test.moc"
