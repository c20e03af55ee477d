// The Program and Reset IP Address buttons against the simulated device on loopback: a whole
// update driven through the dialog, a second run, Reset IP Address with and without an open
// link, and closing the window while Program runs. Each test has a block of its own (see
// test_network.h), since the BOOTP ports are shared with the loopback tests running alongside.

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/qt/dialog_status_bar.h"
#include "app/qt/message_presenter.h"
#include "gui_test_support.h"
#include "image_folder.h"
#include "sim/sim_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"
#include "tests/support/working_directory.h"

using namespace std::chrono_literals;
using vexa::MessageIcon;
using vexa::gui::MainDialog;
using vexa::gui::testing::BoxRecorder;
using vexa::gui::testing::controlAs;
namespace control = vexa::control;
using vexa::testing::Suite;
using vexa::testing::TestNet;

namespace {

// This file's blocks: one per test, one per row of a table test.
enum Block : int {
  whole_run,
  second_run,
  reset_ip,                // with and without a connection: 2..3
  closing = reset_ip + 2,  // one per moment of closing: 4..6
  preflight = closing + 3,
  failed_boot,
  stop_from_menu,
  in_background,
};

// Long enough for a whole update with the real one-second pauses, even in a sanitizer build.
constexpr int generous_ms = 60000;
// The stop request is read at least every 500 ms in the boot server and every 3000 ms on the
// link; far below the boot server's 30 s silence limit.
constexpr int stop_ms = 5000;

// The boot server's log lines, written on the worker thread.
class LogRecorder {
 public:
  vexa::LogSink sink() {
    return [this](std::string_view line) {
      const std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
  }
  bool contains(std::string_view text) const {
    const std::lock_guard lock(mutex_);
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

vexa::sim::SimOptions deviceOptions(const TestNet& net, vexa::sim::BootFaults faults) {
  vexa::sim::SimOptions options = vexa::testing::sim_options(net);
  options.boot_faults = std::move(faults);
  return options;
}

// The dialog, started in a folder with both images, with the simulated device's MAC and
// addresses in its fields, talking to the device on the test's ports. The device is started by
// the test.
class ProgramRig {
 public:
  explicit ProgramRig(int block, vexa::sim::BootFaults faults = {})
      : net(vexa::testing::test_net(Suite::gui_program, static_cast<unsigned>(block))),
        folder({{"VEXAchan.bin", channel}, {"VEXAmain.bin", main}}),
        inside(folder.path()),
        device(deviceOptions(net, std::move(faults))) {
    dialog.setMessagePresenter(boxes.presenter());
    // The device's ports and the boot server's, moved up when not root (see test_port).
    dialog.commandLink().set_port_for_testing(vexa::testing::test_port(vexa::link::device_port));
    settings.boot_ports = vexa::testing::boot_server_ports();
    settings.log = log.sink();
    dialog.setProgramSettings(settings);
    auto* mac = controlAs<QLineEdit>(dialog, control::mac_field);
    mac->selectAll();
    QTest::keyClicks(mac, QString::fromStdString(net.mac_text()));
    dialog.display().set_control_text(control::device_ip_field, net.device_text());
    dialog.display().set_control_text(control::local_ip_field, net.host_text());
    dialog.show();
    exposed = QTest::qWaitForWindowExposed(&dialog);
  }

  void click(int id) { vexa::gui::testing::clickThroughWindow(dialog, id); }
  bool waitForCommand() {
    return QTest::qWaitFor([this] { return !dialog.commandRunning(); }, generous_ms);
  }
  // Connect and wait for the device's answer; true when it was found.
  bool connect() {
    click(control::connect_button);
    return waitForCommand() && !boxes.boxes().empty() &&
           boxes.boxes().back().request.text == QStringLiteral("Device Found");
  }
  // The pauses after the channel boards then cost no real time (fake), or a second each (real).
  void useFakeClock() {
    settings.clock = &clock;
    dialog.setProgramSettings(settings);
  }
  void useSystemClock() {
    settings.clock = &vexa::system_clock();
    dialog.setProgramSettings(settings);
  }
  bool successBoxes(int count) const {
    return boxes.texts().count(QStringLiteral("Code Download Successful")) == count;
  }

  int bar(unsigned board) const {
    return controlAs<QProgressBar>(dialog, vexa::board_rows[board].progress_bar)->value();
  }
  QString label(unsigned board) const {
    return controlAs<QLabel>(dialog, vexa::board_rows[board].status_label)->text();
  }
  QString pane(int index) const { return dialog.statusBar().paneText(index); }

  TestNet net;
  const std::vector<std::uint8_t> channel = vexa::testing::pattern(3000, 11);
  const std::vector<std::uint8_t> main = vexa::testing::pattern(120000, 12);
  // The dialog's start-up scan finds both images in the working directory.
  vexa::gui::testing::ImageFolder folder;
  vexa::testing::WorkingDirectory inside;
  vexa::sim::SimDevice device;
  BoxRecorder boxes;
  LogRecorder log;
  vexa::testing::FakeClock clock;
  vexa::commands::ProgramSettings settings;
  MainDialog dialog;  // after the folder: its start-up scan looks there
  bool exposed = false;
};

const QRegularExpression elapsed_text(QStringLiteral("^TTD [0-9]{3,}\\.[0-9]{3} sec$"));

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void a_whole_run_programs_every_board() {
    ProgramRig rig(whole_run);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(rig.connect());
    QSignalSpy program_clicks(controlAs<QPushButton>(rig.dialog, control::program_button),
                              &QPushButton::clicked);

    rig.click(control::program_button);
    QCOMPARE(program_clicks.count(), 1);
    QVERIFY(rig.dialog.commandRunning());
    // The rows fill while the run goes on, not only once it has ended.
    QTRY_COMPARE_WITH_TIMEOUT(rig.label(0), QStringLiteral("DONE!"), generous_ms);
    QVERIFY(rig.dialog.commandRunning());
    QCOMPARE(rig.bar(0), 100);
    rig.click(control::program_button);  // no second run on top of this one
    QCOMPARE(program_clicks.count(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(1), generous_ms);
    QVERIFY(rig.waitForCommand());
    const vexa::gui::testing::RecordedBox& box = rig.boxes.boxes().back();
    QCOMPARE(box.request.caption, QStringLiteral("Program"));
    QCOMPARE(box.request.icon, MessageIcon::information);
    QCOMPARE(box.parent, &rig.dialog);
    QCOMPARE(rig.boxes.texts(),
             (QStringList{"Device Found", "Code Download Successful"}));  // no MAC warning
    for (unsigned board = 0; board < vexa::board_count; ++board) {
      // The main bar is given positions past 100 at the end; it shows full.
      QCOMPARE(rig.bar(board), 100);
      QCOMPARE(rig.label(board), QStringLiteral("DONE!"));
    }
    QCOMPARE(rig.pane(0), QStringLiteral("MAIN BOARD Programmed Succesfully"));
    QVERIFY2(elapsed_text.match(rig.pane(1)).hasMatch(), qPrintable(rig.pane(1)));

    for (unsigned board = 0; board < vexa::commands::channel_board_count; ++board) {
      QVERIFY2(rig.device.channel_image(board) == rig.channel, qPrintable(QString::number(board)));
    }
    QVERIFY(rig.device.boot_report().image == rig.main);
    QVERIFY(rig.device.violations().empty());
  }

  void a_second_run_starts_from_empty_rows() {
    ProgramRig rig(second_run);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(rig.connect());
    rig.useFakeClock();  // the first run only leaves its traces in the rows
    rig.click(control::program_button);
    QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(1), generous_ms);
    QVERIFY(rig.waitForCommand());

    rig.useSystemClock();  // the second one is watched during its first pause
    rig.click(control::program_button);
    // During the pause after the first board, what the first run left in the other rows is gone.
    QTRY_COMPARE_WITH_TIMEOUT(rig.pane(0), QStringLiteral("CHANNEL 1 BOARD Programmed Succesfully"),
                              generous_ms);
    QCOMPARE(rig.label(0), QStringLiteral("DONE!"));
    for (unsigned board = 1; board < vexa::board_count; ++board) {
      QCOMPARE(rig.bar(board), 0);
      QCOMPARE(rig.label(board), QString());
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(2), generous_ms);
    QVERIFY(rig.waitForCommand());
    QCOMPARE(rig.label(vexa::main_board), QStringLiteral("DONE!"));
  }

  void reset_ip_shows_its_box_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<bool>("connected");
    QTest::newRow("no connection") << reset_ip + 0 << false;
    QTest::newRow("link open") << reset_ip + 1 << true;
  }
  void reset_ip_shows_its_box() {
    QFETCH(int, block);
    QFETCH(bool, connected);
    ProgramRig rig(block);
    QVERIFY(rig.exposed);
    // The packet goes out from the test's own host address only, on loopback, and to a port of
    // the test's own: the simulators of the tests running alongside listen on port 9 of every
    // address. A socket on the limited broadcast address hears it.
    const vexa::Endpoint host{rig.net.host(), static_cast<std::uint16_t>(29000 + rig.net.block)};
    vexa::commands::ResetIpSettings settings;
    settings.host_addresses = [host](std::error_code&) {
      vexa::HostAddress address;
      address.address = host.address;
      address.netmask = vexa::Ipv4Address{255, 255, 255, 0};
      address.interface_name = "lo";
      address.loopback = true;
      return std::vector<vexa::HostAddress>{address};
    };
    settings.port = host.port;
    rig.dialog.setResetIpSettings(settings);
    std::error_code error;
    vexa::UdpSocket listener = vexa::UdpSocket::open(error);
    QVERIFY(!error);
    QVERIFY(!listener.bind({vexa::Ipv4Address::limited_broadcast(), host.port}));
    QVERIFY(!listener.set_receive_timeout(std::chrono::milliseconds(generous_ms)));
    if (connected) {
      QVERIFY(!rig.device.start());
      QVERIFY(rig.connect());
    }
    const std::size_t boxes_before = rig.boxes.boxes().size();

    rig.click(control::reset_ip_button);
    QVERIFY(rig.waitForCommand());
    QCOMPARE(rig.boxes.boxes().size(), boxes_before + 1);
    const vexa::gui::testing::RecordedBox& box = rig.boxes.boxes().back();
    QCOMPARE(box.request.caption, QStringLiteral("Reset"));
    QCOMPARE(box.parent, &rig.dialog);
    QCOMPARE(box.request.icon, MessageIcon::information);
    QCOMPARE(box.request.text, QStringLiteral("IP Reset Packet sent!"));
    std::array<std::uint8_t, 64> packet{};
    const vexa::ReceiveResult got = listener.receive_from(packet);
    QVERIFY(!got.error);
    QVERIFY(got.from == host);
    const vexa::netboot::MagicPacket expected =
        vexa::netboot::magic_packet(vexa::netboot::ip_reset_preamble, rig.net.mac());
    QVERIFY(got.length == expected.size() &&
            std::equal(expected.begin(), expected.end(), packet.begin()));
    QCOMPARE(rig.dialog.commandLink().is_open(), connected);
    if (!connected) return;

    // The link Connect opened still carries a whole update.
    rig.useFakeClock();
    rig.click(control::program_button);
    QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(1), generous_ms);
    QVERIFY(rig.waitForCommand());
    QVERIFY(rig.device.channel_image(3) == rig.channel);
  }

  void a_failed_preflight_ends_the_run_before_the_device_is_touched() {
    ProgramRig rig(preflight);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(rig.connect());
    // An address of no interface of this host: the boot server could never serve the main board.
    rig.dialog.display().set_control_text(control::local_ip_field, "10.254.254.254");
    // What the rows and panes show before the click, so any change would show.
    for (unsigned board = 0; board < vexa::board_count; ++board) {
      rig.dialog.display().set_progress(board, 10 * (board + 1));
      rig.dialog.display().set_status_label(board, "before");
    }
    const QStringList panes_before{rig.pane(0), rig.pane(1)};
    const std::size_t frames_before = rig.device.history().size();
    const unsigned connects_before = rig.device.connect_requests();
    const std::size_t boxes_before = rig.boxes.boxes().size();

    rig.click(control::program_button);
    QVERIFY(rig.waitForCommand());
    QCOMPARE(rig.boxes.boxes().size(), boxes_before + 1);
    const vexa::gui::testing::RecordedBox& box = rig.boxes.boxes().back();
    QCOMPARE(box.request.caption, QStringLiteral("Error"));
    QCOMPARE(box.request.icon, MessageIcon::error);
    QVERIFY2(box.request.text.startsWith(QStringLiteral("Check host IP Address!\n")),
             qPrintable(box.request.text));
    QVERIFY2(box.request.text.contains(QStringLiteral("no interface of this host holds the "
                                                      "address 10.254.254.254")),
             qPrintable(box.request.text));
    QVERIFY(rig.log.contains("pre-flight: local address: no interface of this host holds"));

    QCOMPARE(rig.device.history().size(), frames_before);
    QCOMPARE(rig.device.connect_requests(), connects_before);
    QCOMPARE(rig.device.boot_report().triggers, 0u);
    for (unsigned board = 0; board < vexa::commands::channel_board_count; ++board)
      QVERIFY(!rig.device.channel_image(board));
    for (unsigned board = 0; board < vexa::board_count; ++board) {
      QCOMPARE(rig.bar(board), static_cast<int>(10 * (board + 1)));
      QCOMPARE(rig.label(board), QStringLiteral("before"));
    }
    QCOMPARE((QStringList{rig.pane(0), rig.pane(1)}), panes_before);

    // With the host's own address back, the same link carries a whole update.
    rig.dialog.display().set_control_text(control::local_ip_field, rig.net.host_text());
    rig.useFakeClock();
    rig.click(control::program_button);
    QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(1), generous_ms);
    QVERIFY(rig.waitForCommand());
    QVERIFY(rig.device.boot_report().image == rig.main);
  }

  // The box that ends a failed run is the one it always was; what the run saw behind it goes with
  // it as the box's details, and the real box offers them on request.
  void a_failed_runs_box_carries_its_reasons_as_details() {
    vexa::sim::BootFaults faults;
    faults.chaddr = vexa::MacAddress{0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
    ProgramRig rig(failed_boot, faults);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(rig.connect());
    rig.useFakeClock();
    rig.click(control::program_button);
    QVERIFY(rig.waitForCommand());
    const vexa::gui::testing::RecordedBox& box = rig.boxes.boxes().back();
    QCOMPARE(box.request.caption, QStringLiteral("Error"));
    QCOMPARE(box.request.text, QStringLiteral("Check the MAC Address of the device!"));
    QCOMPARE(box.request.icon, MessageIcon::error);
    QCOMPARE(box.request.details,
             QString::fromStdString("no BOOTP request came from MAC " + rig.net.mac_text() +
                                    "\na boot loader with MAC 02-00-00-00-00-07 asked: is the "
                                    "MAC right?"));

    // The real box: its text as ever, the details behind its "Show Details..." button.
    QString shown_details;
    const auto answer = vexa::gui::testing::whenShown(
        [] {
          for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* open = qobject_cast<QMessageBox*>(window); open && open->isVisible()) {
              return static_cast<QWidget*>(open);
            }
          }
          return static_cast<QWidget*>(nullptr);
        },
        [&shown_details](QWidget* window) {
          auto* open = qobject_cast<QMessageBox*>(window);
          shown_details = open->detailedText();
          open->accept();
        });
    vexa::gui::showMessageBox(&rig.dialog, box.request);
    QCOMPARE(shown_details, box.request.details);
  }

  // While a run goes on the window takes no input, but its context menu offers Stop: asked first,
  // the run then ends at its next check as a failed run ends, and the window stays open for the
  // next command.
  void stop_from_the_context_menu_ends_the_run_and_keeps_the_window() {
    vexa::sim::BootFaults faults;
    faults.silent_after_bootp = true;  // the boot server then waits for a read request
    ProgramRig rig(stop_from_menu, faults);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(rig.connect());
    rig.useFakeClock();
    QStringList asked;
    rig.dialog.setStopConfirmation([&asked](const QString& question) {
      asked << question;
      return true;
    });
    rig.click(control::program_button);
    QTRY_VERIFY_WITH_TIMEOUT(rig.device.boot_report().bootp_replies > 0, generous_ms);
    QVERIFY(rig.dialog.commandRunning());

    const auto choose_stop = vexa::gui::testing::whenShown(
        [] { return QApplication::activePopupWidget(); },
        [](QWidget* popup) {
          auto* menu = qobject_cast<QMenu*>(popup);
          QCOMPARE(menu->actions().size(), 1);
          QCOMPARE(menu->actions().front()->text(), QStringLiteral("Stop"));
          QTest::mouseClick(menu, Qt::LeftButton, {},
                            menu->actionGeometry(menu->actions().front()).center());
        });
    QWidget* field = rig.dialog.control(control::mac_field);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, field->rect().center(),
                          field->mapToGlobal(field->rect().center()));
    QApplication::sendEvent(field, &ask);

    QVERIFY(rig.waitForCommand());
    QCOMPARE(asked, QStringList{QString::fromUtf8(vexa::stop_command_question.data(),
                                                  vexa::stop_command_question.size())});
    QVERIFY(rig.dialog.isVisible());
    QCOMPARE(rig.label(vexa::main_board), QStringLiteral("ERROR"));
    QVERIFY(!rig.device.boot_report().image);
    QVERIFY(rig.dialog.control(control::program_button)->isEnabled());
  }

  // A run that ends while the operator works in another window marks the dialog for attention;
  // one that ends in front of the operator does not.
  void a_run_ending_in_the_background_calls_for_attention() {
    ProgramRig rig(in_background);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    int calls = 0;
    rig.dialog.setAttentionCall([&calls] { ++calls; });
    rig.dialog.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(rig.dialog.isActiveWindow(), generous_ms);
    QVERIFY(rig.connect());
    QCOMPARE(calls, 0);

    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(elsewhere.isActiveWindow(), generous_ms);
    rig.useFakeClock();
    rig.click(control::program_button);
    QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(1), generous_ms);
    QVERIFY(rig.waitForCommand());
    QCOMPARE(calls, 1);
  }

  void closing_during_a_run_asks_first_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<bool>("in_boot_server");  // else in the pause after channel board 1
    QTest::addColumn<bool>("stop");
    QTest::newRow("boot server waiting, stop") << closing + 0 << true << true;
    QTest::newRow("pause after a board, stop") << closing + 1 << false << true;
    QTest::newRow("pause after a board, go on") << closing + 2 << false << false;
  }
  void closing_during_a_run_asks_first() {
    QFETCH(int, block);
    QFETCH(bool, in_boot_server);
    QFETCH(bool, stop);
    vexa::sim::BootFaults faults;
    faults.silent_after_bootp = in_boot_server;  // the boot server then waits for a read request
    ProgramRig rig(block, faults);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(rig.connect());
    int questions = 0;
    rig.dialog.setStopConfirmation([&](const QString&) {
      ++questions;
      return stop;
    });
    rig.click(control::program_button);
    if (in_boot_server) {
      QTRY_VERIFY_WITH_TIMEOUT(rig.device.boot_report().bootp_replies > 0, generous_ms);
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(
          rig.pane(0), QStringLiteral("CHANNEL 1 BOARD Programmed Succesfully"), generous_ms);
    }

    QElapsedTimer since_close;
    since_close.start();
    rig.dialog.close();
    QCOMPARE(questions, 1);
    QCOMPARE(rig.dialog.stopRequested(), stop);
    QVERIFY2(rig.dialog.isVisible(), "the window stays until the command has returned");
    if (!stop) {
      QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(1), generous_ms);
      QVERIFY(rig.waitForCommand());
      QVERIFY(rig.dialog.isVisible());
      return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog.isVisible(), stop_ms);
    QVERIFY2(since_close.elapsed() < stop_ms, "the stop request, not a time-out, ended the run");
    QVERIFY(!rig.dialog.commandRunning());
    QCOMPARE(rig.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(rig.boxes.texts(), QStringList{"Device Found"});
    if (in_boot_server) {
      QCOMPARE(rig.label(vexa::main_board), QStringLiteral("ERROR"));
      QVERIFY(rig.log.contains("stopped before the transfer ended"));
      // The boot loader was answered: the log says where that leaves the main board.
      QVERIFY(
          rig.log.contains("reason: the main board is in its boot loader without a complete "
                           "image; run `vexa-update-cli recover --mac "));
      QVERIFY(!rig.device.boot_report().image);
    } else {
      // Channel board 2 is never started.
      QCOMPARE(rig.label(1), QString());
      QVERIFY(!rig.device.channel_image(1));
      QCOMPARE(rig.label(vexa::main_board), QString());
    }
    QCOMPARE(questions, 1);
  }
};

QTEST_MAIN(ProgramTest)
#include "gui_program_test.moc"
