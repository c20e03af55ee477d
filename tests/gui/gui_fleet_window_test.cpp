// The fleet window against six simulated devices on loopback, played from the window's own
// devices file as `vexa-sim --devices` plays it, one of them refusing a channel board: a whole
// run, then a run stopped in the middle, each unit reported in the table and in the report file;
// and devices files the window refuses, by their line. The devices have blocks of their own (see
// test_network.h), since the BOOTP ports are shared with the loopback tests running alongside.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/fleet_feed.h"
#include "app/qt/fleet_table_model.h"
#include "app/qt/fleet_window.h"
#include "app/qt/qt_text.h"
#include "commands/fleet_report.h"
#include "image_folder.h"
#include "link/command_frame.h"
#include "sim/device_table.h"
#include "sim/sim_device.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_image.h"
#include "tests/support/test_network.h"

using vexa::commands::UnitOutcome;
using vexa::gui::FleetTableModel;
using vexa::gui::FleetWindow;
using vexa::gui::testing::ImageFolder;
using vexa::testing::Suite;
using vexa::testing::test_net;
using vexa::testing::TestNet;

namespace {

constexpr unsigned unit_count = 6;
constexpr int refusing_unit = 3;
// Long enough for a whole fleet with the devices' real one-second pauses, even under sanitizers.
constexpr int generous_ms = 90000;

// A CSV line split into its fields (RFC 4180 quoting), without its CRLF.
QStringList csvFields(const std::string& line) {
  QStringList fields(QString{});
  bool quoted = false;
  std::string field;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      field += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.back() = QString::fromStdString(field);
      fields << QString{};
      field.clear();
    } else if (c != '\r' && c != '\n') {
      field += c;
    }
  }
  fields.back() = QString::fromStdString(field);
  return fields;
}

std::vector<QStringList> reportRows(const QString& file) {
  std::ifstream in(file.toStdString(), std::ios::binary);
  std::vector<QStringList> rows;
  std::string line;
  while (std::getline(in, line))
    rows.push_back(csvFields(line));
  return rows;
}

QString outcomeWord(UnitOutcome outcome) {
  return vexa::gui::toQString(vexa::commands::outcome_name(outcome));
}

}  // namespace

class FleetWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void aWholeRunThenAStoppedOneEachUnitInTheTableAndTheReport();
  void aBadDevicesFileIsShownByItsLineAndCannotStart_data();
  void aBadDevicesFileIsShownByItsLineAndCannotStart();
  void aRefusedPreflightIsShownAsTheCommandLineShowsIt();
  void everyControlHasANameAndTabReachesIt();
  void theFeedHandsOverEachChangedUnitOnceAndWritesRowsAsUnitsEnd();
};

void FleetWindowTest::aWholeRunThenAStoppedOneEachUnitInTheTableAndTheReport() {
  const ImageFolder folder({{"main.bin", vexa::testing::pattern(120000, 21)},
                            {"chan.bin", vexa::testing::pattern(3000, 22)}});
  std::ostringstream text;
  text << "name,mac,device_ip,main,channel,faults\n";
  for (unsigned i = 0; i < unit_count; ++i) {
    const TestNet net = test_net(Suite::gui_fleet_window, i);
    text << "unit" << i << "," << net.mac_text() << "," << net.device_text()
         << ",main.bin,chan.bin," << (i == refusing_unit ? "--refuse 2:start:3" : "") << "\n";
  }
  const std::filesystem::path devices = folder.write_text("devices.csv", text.str());

  // The devices, as vexa-sim --devices plays the same file, on the test ports.
  const TestNet host = test_net(Suite::gui_fleet_window, 0);
  std::istringstream table_text(text.str());
  const vexa::sim::DeviceTable table =
      vexa::sim::read_device_table(table_text, vexa::testing::sim_options(host));
  QCOMPARE(QString::fromStdString(table.error), QString());
  std::vector<std::unique_ptr<vexa::sim::SimDevice>> sims;
  for (const vexa::sim::TableDevice& row : table.devices) {
    sims.push_back(std::make_unique<vexa::sim::SimDevice>(row.options));
    QVERIFY(!sims.back()->start());
  }

  FleetWindow window;
  vexa::FleetJobSettings settings;
  settings.boot_ports = vexa::testing::boot_server_ports();
  settings.fleet.trigger_port = vexa::testing::test_port(vexa::netboot::trigger_port);
  settings.fleet.link_port = vexa::testing::test_port(vexa::link::device_port);
  settings.fleet.boot_silence_limit = std::chrono::milliseconds(5000);
  window.setJobSettings(settings);
  int asked = 0;
  window.setStopConfirmation([&asked] {
    ++asked;
    return true;
  });
  window.show();
  window.openDevicesFile(QString::fromStdString(devices.string()));
  window.setLocalAddress(vexa::gui::toQString(host.host_text()));
  window.setJobs(static_cast<int>(unit_count));
  // The report goes next to the devices file by default; the simulator's column is passed over.
  QCOMPARE(window.reportFile(),
           QString::fromStdString((folder.path() / "devices-report.csv").string()));
  QVERIFY2(window.problemsText().contains(QStringLiteral("'faults'")),
           qPrintable(window.problemsText()));
  QVERIFY(window.startButton().isEnabled());
  FleetTableModel& model = window.model();
  QCOMPARE(model.rowCount(), static_cast<int>(unit_count));

  // A whole run: every unit reaches its outcome, the refusing one failed with its reason.
  QSignalSpy finished(&window, &FleetWindow::runFinished);
  QTest::mouseClick(&window.startButton(), Qt::LeftButton);
  QVERIFY(window.running());
  QVERIFY(!window.startButton().isEnabled());
  QVERIFY(finished.wait(generous_ms));
  QVERIFY2(!window.problemsText().contains(QStringLiteral("Error")),
           qPrintable(window.problemsText()));
  for (int row = 0; row < model.rowCount(); ++row) {
    const vexa::UnitState& state = model.state(row);
    QVERIFY2(state.outcome.has_value(), qPrintable(QString::number(row)));
    const QString outcome = model.index(row, FleetTableModel::outcome).data().toString();
    const QString reason = model.index(row, FleetTableModel::reason).data().toString();
    if (row == refusing_unit) {
      QCOMPARE(*state.outcome, UnitOutcome::failed);
      QCOMPARE(outcome, QStringLiteral("FAILED"));
      QVERIFY2(reason.contains(QStringLiteral("channel board 3")), qPrintable(reason));
      // Not by colour alone: an icon and the words.
      QVERIFY(!model.index(row, FleetTableModel::outcome)
                   .data(Qt::DecorationRole)
                   .value<QIcon>()
                   .isNull());
    } else {
      QCOMPARE(*state.outcome, UnitOutcome::done);
      QCOMPARE(reason, QString());
    }
  }
  QVERIFY2(window.summaryText().startsWith(QStringLiteral("5 of 6 done, 1 failed, 0 not finished")),
           qPrintable(window.summaryText()));

  // The report: the header and six rows, each as its row of the table says.
  const auto checkReport = [&](std::size_t rows_before) {
    const std::vector<QStringList> rows = reportRows(window.reportFile());
    QCOMPARE(rows.size(), 1 + rows_before + unit_count);
    QCOMPARE(rows[0].mid(0, 5), (QStringList{"name", "mac", "device_ip", "outcome", "reason"}));
    for (std::size_t i = 1 + rows_before; i < rows.size(); ++i) {
      const QStringList& fields = rows[i];
      const int row = fields[0].mid(4).toInt();  // "unitN"
      QCOMPARE(fields[0], model.index(row, FleetTableModel::name).data().toString());
      QCOMPARE(fields[1], model.index(row, FleetTableModel::mac).data().toString());
      QCOMPARE(fields[2], model.index(row, FleetTableModel::address).data().toString());
      QCOMPARE(fields[3], outcomeWord(*model.state(row).outcome));
      QCOMPARE(fields[4], model.index(row, FleetTableModel::reason).data().toString());
    }
  };
  checkReport(0);
  if (QTest::currentTestFailed()) return;

  // A second run, two units at a time, stopped once one is programming: the question is asked,
  // and every unit ends, begun or not, and is reported after the first run's rows.
  window.setJobs(2);
  QTest::mouseClick(&window.startButton(), Qt::LeftButton);
  QVERIFY(window.running());
  QTRY_VERIFY_WITH_TIMEOUT(model.tally().running > 0, generous_ms);
  QVERIFY(window.stopButton().isEnabled());
  QTest::mouseClick(&window.stopButton(), Qt::LeftButton);
  QCOMPARE(asked, 1);
  QVERIFY(!window.stopButton().isEnabled());
  QVERIFY(finished.wait(generous_ms));
  QCOMPARE(finished.count(), 2);
  const FleetTableModel::Tally tally = model.tally();
  QCOMPARE(tally.running, 0u);
  QCOMPARE(tally.done + tally.failed + tally.stopped, unit_count);
  QVERIFY(tally.stopped >= unit_count - 2);  // at least the four never begun
  checkReport(unit_count);
}

void FleetWindowTest::aBadDevicesFileIsShownByItsLineAndCannotStart_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("line");
  QTest::newRow("a MAC that does not read") << "name,mac,device_ip\n"
                                               "a,02-00-00-00-00-01,127.0.0.2\n"
                                               "b,02-00-00-00-00-zz,127.0.0.3\n"
                                            << "line 3";
  QTest::newRow("an address twice, after a comment") << "# the bench\n"
                                                        "name,mac,device_ip\n"
                                                        "a,02-00-00-00-00-01,127.0.0.2\n"
                                                        "b,02-00-00-00-00-02,127.0.0.2\n"
                                                     << "line 4";
}

void FleetWindowTest::aBadDevicesFileIsShownByItsLineAndCannotStart() {
  QFETCH(QString, text);
  QFETCH(QString, line);
  const ImageFolder folder({{"main.bin", vexa::testing::pattern(120000, 1)}});
  const std::filesystem::path devices = folder.write_text("devices.csv", text.toStdString());
  FleetWindow window;
  window.show();
  window.openDevicesFile(QString::fromStdString(devices.string()));
  QVERIFY2(window.problemsText().contains(line), qPrintable(window.problemsText()));
  QVERIFY(!window.startButton().isEnabled());
  QCOMPARE(window.model().rowCount(), 0);
  window.start();  // refused as the button is
  QVERIFY(!window.running());
}

void FleetWindowTest::aRefusedPreflightIsShownAsTheCommandLineShowsIt() {
  const ImageFolder folder({{"main.bin", vexa::testing::pattern(120000, 1)},
                            {"chan.bin", vexa::testing::pattern(3000, 2)}});
  const TestNet net = test_net(Suite::gui_fleet_window, unit_count);
  const std::filesystem::path devices =
      folder.write_text("devices.csv", "mac,device_ip,main,channel\n" + net.mac_text() + "," +
                                           net.device_text() + ",main.bin,chan.bin\n");
  FleetWindow window;
  window.show();
  window.openDevicesFile(QString::fromStdString(devices.string()));
  window.setLocalAddress(QStringLiteral("192.0.2.1"));  // held by no host: nothing is sent
  QSignalSpy finished(&window, &FleetWindow::runFinished);
  window.start();
  QVERIFY(finished.wait(generous_ms));
  const QString shown = window.problemsText();
  QVERIFY2(shown.contains(QStringLiteral("Error: ")), qPrintable(shown));
  QVERIFY2(shown.contains(QStringLiteral("no interface of this host holds the address 192.0.2.1")),
           qPrintable(shown));
  QVERIFY2(shown.endsWith(QStringLiteral("fleet: stopped before any device was touched")),
           qPrintable(shown));
  QVERIFY(!window.model().state(0).outcome.has_value());
  QVERIFY(window.startButton().isEnabled());
}

void FleetWindowTest::everyControlHasANameAndTabReachesIt() {
  FleetWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.setReportFile(QStringLiteral("report.csv"));  // so Open Report Folder is enabled
  // Tab from the first control until it comes back, as the keyboard goes round.
  QWidget* first = window.nextInFocusChain();
  while (first != &window && !(first->focusPolicy() & Qt::TabFocus))
    first = first->nextInFocusChain();
  first->setFocus(Qt::TabFocusReason);
  QSet<QWidget*> reached{first};
  for (int i = 0; i < 100 && QApplication::focusWidget() != nullptr; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (reached.contains(QApplication::focusWidget())) break;
    reached.insert(QApplication::focusWidget());
  }
  const QList<QWidget*> controls = window.findChildren<QWidget*>();
  int checked = 0;
  for (QWidget* control : controls) {
    if (!(control->focusPolicy() & Qt::TabFocus) || !control->isEnabled() ||
        !control->isVisible() || control->focusProxy() != nullptr ||
        qobject_cast<QAbstractScrollArea*>(control->parentWidget()) != nullptr) {
      continue;
    }
    ++checked;
    QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
    QVERIFY2(reached.contains(control), qPrintable(control->accessibleName()));
  }
  QVERIFY(checked >= 12);
}

void FleetWindowTest::theFeedHandsOverEachChangedUnitOnceAndWritesRowsAsUnitsEnd() {
  const ImageFolder folder;
  std::vector<vexa::commands::FleetDevice> devices(2);
  devices[0].name = "first";
  devices[1].name = "second";
  const std::string report_name = (folder.path() / "report.csv").string();
  vexa::commands::ReportFile report = vexa::commands::open_report(report_name);
  QVERIFY(report.refused.empty());
  std::vector<std::string> logged;
  vexa::FleetFeed feed(devices, report.file.get(),
                       [&logged](std::string_view line) { logged.emplace_back(line); });
  feed.diagnostic(1, "Bytes received: 64");
  QCOMPARE(logged, std::vector<std::string>{"second: Bytes received: 64\n"});

  feed.unit_started(0);
  feed.unit_board(0, 1);
  for (unsigned position = 0; position <= 100; ++position)
    feed.unit_progress(0, 1, position);
  std::vector<vexa::UnitChange> changes = feed.take();
  QCOMPARE(changes.size(), std::size_t{1});  // a hundred steps, one change
  QCOMPARE(changes[0].unit, std::size_t{0});
  QCOMPARE(changes[0].state.percent, vexa::unit_percent(1, 100));
  QCOMPARE(changes[0].state.board, std::optional<unsigned>(1));
  QVERIFY(feed.take().empty());

  vexa::commands::UnitReport ended;
  ended.unit = 1;
  ended.outcome = UnitOutcome::stopped;
  ended.reason = "stopped before it began";
  feed.unit_finished(ended);
  // The row is in the file before the window looks.
  const std::vector<QStringList> rows = reportRows(QString::fromStdString(report_name));
  QCOMPARE(rows.size(), std::size_t{2});
  QCOMPARE(rows[1].mid(0, 1), QStringList{QStringLiteral("second")});
  QCOMPARE(rows[1][3], QStringLiteral("stopped"));
  changes = feed.take();
  QCOMPARE(changes.size(), std::size_t{1});
  QCOMPARE(changes[0].unit, std::size_t{1});
  QCOMPARE(changes[0].state.outcome, std::optional<UnitOutcome>(UnitOutcome::stopped));
}

QTEST_MAIN(FleetWindowTest)
#include "gui_fleet_window_test.moc"
