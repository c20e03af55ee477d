// The system menu's Recover Main Board against the simulated boot loader on loopback: the
// question names the MAC and the image, a confirmed recovery of a board left in its boot loader
// moves the MAIN row alone, opens no command link and leaves the board's application running, a
// declined one sends nothing, and closing the window while it waits (its seconds left told) asks
// first and stops it; Connect offers to recover a board it finds in its boot loader. Each test has
// a block of its own (see test_network.h).

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/qt/dialog_status_bar.h"
#include "gui_test_support.h"
#include "image_folder.h"
#include "sim/sim_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"
#include "tests/support/working_directory.h"

using namespace std::chrono_literals;
using vexa::gui::MainDialog;
using vexa::gui::testing::BoxRecorder;
using vexa::gui::testing::controlAs;
namespace control = vexa::control;
using vexa::testing::Suite;
using vexa::testing::TestNet;

namespace {

enum Block : int { served, declined, closing, found_at_connect };

// Long enough for a whole boot of the main image, even in a sanitizer build.
constexpr int generous_ms = 60000;

// The simulated board, in its boot loader from the start when asked: its application does not
// run, and the boot loader asks for an image on its own every 300 ms.
vexa::sim::SimOptions board_options(const TestNet& net, bool in_boot_loader) {
  vexa::sim::SimOptions options = vexa::testing::sim_options(net);
  options.boot_faults.board.start_in_boot_loader = in_boot_loader;
  options.boot_faults.board.request_interval = 300ms;
  return options;
}

// The dialog in a folder with a main image, with the simulated board's addresses and the MAC
// `mac_text` typed in its fields; never connected.
class RecoverRig {
 public:
  RecoverRig(int block, const QString& mac_text = {}, bool in_boot_loader = false)
      : net(vexa::testing::test_net(Suite::gui_recover, static_cast<unsigned>(block))),
        folder({{"VEXAmain.bin", main}}),
        inside(folder.path()),
        device(board_options(net, in_boot_loader)) {
    dialog.setMessagePresenter(boxes.presenter());
    vexa::commands::RecoverSettings settings;
    settings.boot_ports = vexa::testing::boot_server_ports();
    settings.clock = &clock;
    settings.read_firewall = {};  // the host's firewall is not this test's to judge
    dialog.setRecoverSettings(settings);
    // Connect's link and its listening for boot loaders, on the test's ports.
    dialog.commandLink().set_port_for_testing(vexa::testing::test_port(vexa::link::device_port));
    vexa::commands::ProgramSettings program;
    program.boot_ports = settings.boot_ports;
    dialog.setProgramSettings(program);
    typeMac(mac_text.isEmpty() ? QString::fromStdString(net.mac_text()) : mac_text);
    dialog.display().set_control_text(control::device_ip_field, net.device_text());
    dialog.display().set_control_text(control::local_ip_field, net.host_text());
    dialog.show();
    exposed = QTest::qWaitForWindowExposed(&dialog);
  }

  void typeMac(const QString& text) {
    auto* mac = controlAs<QLineEdit>(dialog, control::mac_field);
    mac->selectAll();
    QTest::keyClicks(mac, text);
  }
  int bar(unsigned board) const {
    return controlAs<QProgressBar>(dialog, vexa::board_rows[board].progress_bar)->value();
  }
  QString label(unsigned board) const {
    return controlAs<QLabel>(dialog, vexa::board_rows[board].status_label)->text();
  }
  bool channelRowsUntouched() const {
    for (unsigned board = 0; board < vexa::main_board; ++board) {
      if (bar(board) != 0 || !label(board).isEmpty()) return false;
    }
    return true;
  }

  TestNet net;
  const std::vector<std::uint8_t> main = vexa::testing::pattern(120000, 13);
  // The dialog's start-up scan finds the main image in the working directory.
  vexa::gui::testing::ImageFolder folder;
  vexa::testing::WorkingDirectory inside;
  vexa::sim::SimDevice device;
  BoxRecorder boxes;
  vexa::testing::FakeClock clock;
  MainDialog dialog;  // after the folder: its start-up scan looks there
  bool exposed = false;
};

}  // namespace

class RecoverTest : public QObject {
  Q_OBJECT

 private slots:
  void a_confirmed_recovery_serves_the_main_row_alone() {
    RecoverRig rig(served, {}, true);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(!rig.device.application_running());
    QStringList questions;
    rig.dialog.setRecoverConfirmation([&](const QString& question) {
      questions << question;
      return true;
    });
    rig.dialog.recoverMainBoard();
    QCOMPARE(questions.size(), 1);
    QVERIFY(questions[0].contains(QString::fromStdString(rig.net.mac_text())));
    QVERIFY2(questions[0].contains(QString::fromStdString(rig.dialog.imagePaths().main.string())),
             qPrintable(questions[0]));
    QVERIFY(rig.dialog.imagePaths().main.filename() == "VEXAmain.bin");

    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog.commandRunning(), generous_ms);
    QCOMPARE(rig.label(vexa::main_board), QStringLiteral("DONE!"));
    QCOMPARE(rig.bar(vexa::main_board), 100);
    QCOMPARE(rig.boxes.texts(), QStringList{"Code Download Successful"});
    QCOMPARE(rig.dialog.statusBar().paneText(0),
             QStringLiteral("MAIN BOARD Programmed Succesfully"));
    QVERIFY(rig.channelRowsUntouched());
    QCOMPARE(rig.device.boot_report().image, rig.main);
    QCOMPARE(rig.device.connect_requests(), 0u);
    QVERIFY(rig.device.application_running());
  }

  // The item is the context menu's second, after About.
  void a_declined_recovery_from_the_menu_sends_nothing() {
    RecoverRig rig(declined);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    int questions = 0;
    rig.dialog.setRecoverConfirmation([&](const QString&) {
      ++questions;
      return false;
    });
    QStringList items;
    const auto pick_recover = vexa::gui::testing::whenShown(
        [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
        [&](QWidget* popup) {
          auto* menu = qobject_cast<QMenu*>(popup);
          for (const QAction* action : menu->actions())
            items << action->text();
          QTest::keyClick(menu, Qt::Key_Down);
          QTest::keyClick(menu, Qt::Key_Down);
          QTest::keyClick(menu, Qt::Key_Return);
        });
    const QPoint inside(10, rig.dialog.height() / 2);
    QContextMenuEvent request(QContextMenuEvent::Mouse, inside, rig.dialog.mapToGlobal(inside));
    QApplication::sendEvent(&rig.dialog, &request);
    QCOMPARE(items, (QStringList{"&About Fennick", "Recover Main Board..."}));
    QCOMPARE(questions, 1);
    QVERIFY(!rig.dialog.commandRunning());
    QVERIFY(rig.boxes.texts().isEmpty());
    QCOMPARE(rig.label(vexa::main_board), QString());
    QCOMPARE(rig.device.boot_report().triggers, 0u);
  }

  // Connect against a board left in its boot loader: the box is "No Device Found" as ever, its
  // details name the boot loader heard during the connect request's wait. Under another MAC than
  // the field's it is only named; under the field's own MAC the operator is offered to recover it,
  // and Yes serves it the MAIN FW image whole.
  void connect_finds_a_board_in_its_boot_loader_and_offers_to_recover_it() {
    // A MAC of no other test's board: the boot loaders of the tests running beside this one
    // broadcast on the same ports.
    RecoverRig rig(found_at_connect, QStringLiteral("02-00-00-00-02-23"), true);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QStringList questions;
    rig.dialog.setRecoverConfirmation([&](const QString& question) {
      questions << question;
      return true;
    });
    const QString board_mac = QString::fromStdString(rig.net.mac_text());

    vexa::gui::testing::clickThroughWindow(rig.dialog, control::connect_button);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog.commandRunning(), generous_ms);
    QCOMPARE(rig.boxes.texts(), QStringList{"ERR_PGM00 : No Device Found"});
    const QString other_details = rig.boxes.boxes().back().request.details;
    QVERIFY2(other_details.contains("a boot loader with MAC " + board_mac +
                                    " is asking for its image") &&
                 other_details.contains("not 02-00-00-00-02-23: is the MAC right?"),
             qPrintable(other_details));
    QVERIFY(questions.isEmpty());

    rig.typeMac(board_mac);
    vexa::gui::testing::clickThroughWindow(rig.dialog, control::connect_button);
    QTRY_VERIFY_WITH_TIMEOUT(!questions.isEmpty(), generous_ms);
    QVERIFY2(questions[0].contains(board_mac) && questions[0].contains(QString::fromStdString(
                                                     rig.dialog.imagePaths().main.string())),
             qPrintable(questions[0]));
    QTRY_VERIFY_WITH_TIMEOUT(rig.boxes.texts().contains("Code Download Successful"), generous_ms);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog.commandRunning(), generous_ms);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(rig.device.boot_report().image, rig.main);
    QCOMPARE(rig.label(vexa::main_board), QStringLiteral("DONE!"));
  }

  void closing_while_it_waits_asks_first_and_stops_it() {
    // A MAC no simulated board has: the run waits its whole default wait for a request.
    RecoverRig rig(closing, QStringLiteral("02-00-00-00-01-00"));
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    rig.dialog.setRecoverConfirmation([](const QString&) { return true; });
    int stop_questions = 0;
    rig.dialog.setStopConfirmation([&](const QString&) {
      ++stop_questions;
      return true;
    });
    rig.dialog.recoverMainBoard();
    QTRY_COMPARE_WITH_TIMEOUT(rig.label(vexa::main_board), QStringLiteral("Updating..."),
                              generous_ms);
    QVERIFY(rig.dialog.commandRunning());
    // The message pane tells whose boot loader the wait is for, and the seconds it has left.
    QTRY_VERIFY_WITH_TIMEOUT(rig.dialog.statusBar().paneText(0).startsWith(
                                 "Waiting for the boot loader of 02-00-00-00-01-00: "),
                             generous_ms);
    QVERIFY(rig.dialog.statusBar().paneText(0).endsWith(" s left"));
    rig.dialog.close();
    QCOMPARE(stop_questions, 1);
    QVERIFY(rig.dialog.stopRequested());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog.isVisible(), generous_ms);
    QVERIFY(!rig.dialog.commandRunning());
    QVERIFY(rig.boxes.texts().isEmpty());
    QVERIFY(rig.channelRowsUntouched());
  }
};

QTEST_MAIN(RecoverTest)
#include "gui_recover_test.moc"
