// The Program and Reset IP Address buttons against the simulated device on loopback: a whole
// update driven through the dialog, a second run, Reset IP Address with and without an open
// link, and closing the window while Program runs. Each test has a /24 of its own (127.0.N.1 for
// the host, 127.0.N.200 for the device) and a MAC of its own, since the BOOTP ports are shared
// with the loopback tests running alongside.

#include <unistd.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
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

#include "app/qt/dialog_status_bar.h"
#include "display/control_ids.h"
#include "gui_test_support.h"
#include "sim/sim_device.h"
#include "tests/support/temp_image.h"

using namespace std::chrono_literals;
using vexa::MessageIcon;
using vexa::gui::CFennickDlg;
using vexa::gui::testing::BoxRecorder;
using vexa::gui::testing::controlAs;
namespace control = vexa::control;

namespace {

// Long enough for a whole update with the real one-second pauses, even in a sanitizer build.
constexpr int generous_ms = 60000;
// The stop request is read at least every 500 ms in the boot server and every 3000 ms on the
// link; far below the boot server's 30 s silence limit.
constexpr int stop_ms = 5000;

// A fresh working directory with a channel image and a main image in it, for the dialog's
// start-up scan; the previous working directory comes back when it goes.
class ImageFolder {
 public:
  explicit ImageFolder(std::uint8_t network)
      : previous_(std::filesystem::current_path()),
        path_(std::filesystem::temp_directory_path() /
              ("vexa-gui-program-" + std::to_string(getpid()) + "-" + std::to_string(network))) {
    std::filesystem::create_directories(path_);
    vexa::testing::write_file(path_ / "VEXAchan.bin", channel);
    vexa::testing::write_file(path_ / "VEXAmain.bin", main);
    std::filesystem::current_path(path_);
  }
  ~ImageFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ImageFolder(const ImageFolder&) = delete;
  ImageFolder& operator=(const ImageFolder&) = delete;

  const std::vector<std::uint8_t> channel = vexa::testing::pattern(3000, 11);
  const std::vector<std::uint8_t> main = vexa::testing::pattern(120000, 12);

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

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

vexa::sim::SimOptions deviceOptions(std::uint8_t network, vexa::sim::BootFaults faults) {
  vexa::sim::SimOptions options;
  options.device_ip = vexa::Ipv4Address{127, 0, network, 200};
  options.mac = {0x02, 0x00, 0x00, 0x00, 0x03, network};
  options.boot_faults = std::move(faults);
  return options;
}

QString macText(std::uint8_t network) {
  return QStringLiteral("02-00-00-00-03-%1").arg(network, 2, 16, QLatin1Char('0')).toUpper();
}

// The dialog, started in a folder with both images, with the simulated device's MAC and
// addresses in its fields. The device is started by the test, after the root check.
class ProgramRig {
 public:
  explicit ProgramRig(std::uint8_t network, vexa::sim::BootFaults faults = {})
      : folder(network), device(deviceOptions(network, std::move(faults))) {
    dialog.setMessagePresenter(boxes.presenter());
    settings.log = log.sink();
    dialog.setProgramSettings(settings);
    auto* mac = controlAs<QLineEdit>(dialog, control::mac_field);
    mac->selectAll();
    QTest::keyClicks(mac, macText(network));
    const std::string net = "127.0." + std::to_string(network) + ".";
    dialog.display().set_control_text(control::device_ip_field, net + "200");
    dialog.display().set_control_text(control::local_ip_field, net + "1");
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
  void setPause(std::chrono::milliseconds pause) {
    settings.pause_after_board = pause;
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

  ImageFolder folder;
  vexa::sim::SimDevice device;
  BoxRecorder boxes;
  LogRecorder log;
  vexa::commands::ProgramSettings settings;
  CFennickDlg dialog;  // after the folder: its start-up scan looks there
  bool exposed = false;
};

const QRegularExpression elapsed_text(QStringLiteral("^TTD [0-9]{3,}\\.[0-9]{3} sec$"));

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void a_whole_run_programs_every_board() {
    REQUIRE_ROOT();
    ProgramRig rig(60);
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
      QVERIFY2(rig.device.channel_image(board) == rig.folder.channel,
               qPrintable(QString::number(board)));
    }
    QVERIFY(rig.device.boot_report().image == rig.folder.main);
    QVERIFY(rig.device.violations().empty());
  }

  void a_second_run_starts_from_empty_rows() {
    REQUIRE_ROOT();
    ProgramRig rig(61);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(rig.connect());
    rig.click(control::program_button);
    QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(1), generous_ms);
    QVERIFY(rig.waitForCommand());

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
    QTest::addColumn<int>("network");
    QTest::addColumn<bool>("connected");
    QTest::newRow("no connection") << 62 << false;
    QTest::newRow("link open") << 63 << true;
  }
  void reset_ip_shows_its_box() {
    QFETCH(int, network);
    QFETCH(bool, connected);
    ProgramRig rig(static_cast<std::uint8_t>(network));
    QVERIFY(rig.exposed);
    if (connected) {
      REQUIRE_ROOT();
      QVERIFY(!rig.device.start());
      QVERIFY(rig.connect());
    }
    const std::size_t boxes_before = rig.boxes.boxes().size();

    rig.click(control::reset_ip_button);
    QVERIFY(rig.waitForCommand());
    QCOMPARE(rig.boxes.boxes().size(), boxes_before + 1);
    // Which box depends on the host: the packet goes out only from an address other than
    // 127.0.0.1 whose port 9 can be bound.
    const vexa::gui::testing::RecordedBox& box = rig.boxes.boxes().back();
    QCOMPARE(box.request.caption, QStringLiteral("Reset"));
    QCOMPARE(box.parent, &rig.dialog);
    if (box.request.icon == MessageIcon::information) {
      QCOMPARE(box.request.text, QStringLiteral("IP Reset Packet sent!"));
    } else {
      QCOMPARE(box.request.icon, MessageIcon::warning);
    }
    QCOMPARE(rig.dialog.commandLink().is_open(), connected);
    if (!connected) return;

    // The link Connect opened still carries a whole update.
    rig.setPause(0ms);
    rig.click(control::program_button);
    QTRY_VERIFY_WITH_TIMEOUT(rig.successBoxes(1), generous_ms);
    QVERIFY(rig.waitForCommand());
    QVERIFY(rig.device.channel_image(3) == rig.folder.channel);
  }

  void closing_during_a_run_asks_first_data() {
    QTest::addColumn<int>("network");
    QTest::addColumn<bool>("in_boot_server");  // else in the pause after channel board 1
    QTest::addColumn<bool>("stop");
    QTest::newRow("boot server waiting, stop") << 64 << true << true;
    QTest::newRow("pause after a board, stop") << 65 << false << true;
    QTest::newRow("pause after a board, go on") << 66 << false << false;
  }
  void closing_during_a_run_asks_first() {
    QFETCH(int, network);
    QFETCH(bool, in_boot_server);
    QFETCH(bool, stop);
    REQUIRE_ROOT();
    vexa::sim::BootFaults faults;
    faults.silent_after_bootp = in_boot_server;  // the boot server then waits for a read request
    ProgramRig rig(static_cast<std::uint8_t>(network), faults);
    QVERIFY(rig.exposed);
    QVERIFY(!rig.device.start());
    QVERIFY(rig.connect());
    int questions = 0;
    rig.dialog.setStopConfirmation([&] {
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
