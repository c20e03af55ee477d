// The fleet window against six simulated devices on loopback, played from the window's own
// devices file as `vexa-sim --devices` plays it, one of them refusing a channel board: a whole
// run, then a run stopped in the middle, each unit reported in the table and in the report file;
// and devices files the window refuses, by their line. The devices have blocks of their own (see
// test_network.h), since the BOOTP ports are shared with the loopback tests running alongside.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/fleet_feed.h"
#include "app/fleet_follow_up.h"
#include "app/qt/error_colour.h"
#include "app/qt/fleet_progress_delegate.h"
#include "app/qt/fleet_table_model.h"
#include "app/qt/fleet_window.h"
#include "app/qt/qt_text.h"
#include "commands/fleet_report.h"
#include "commands/recover_fleet.h"
#include "commands/run_reason.h"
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

// Also marks out the address blocks: the whole run takes blocks 0 to 5, the refused preflight
// takes block 6 by using this count as its index, and the recover test takes 7 and 8. With a count
// of 7 or more these would overlap.
constexpr unsigned unit_count = 6;
// Serves as the index in the devices file and as the table row, which agree because the file lists
// the units in order. The expected caption "unit3: FAILED" spells the number out and has to change
// with it.
constexpr int refusing_unit = 3;
// Long enough for a whole fleet with the devices' real one-second pauses, even under sanitizers.
constexpr int generous_ms = 90000;

// A CSV line split into its fields (RFC 4180 quoting), without its CRLF.
QStringList csvFields(const std::string& line) {
  // Begins with one empty field so that fields.back() is valid from the start. An empty line
  // therefore gives one empty field, not an empty list.
  QStringList fields(QString{});
  bool quoted = false;
  std::string field;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside quotes a doubled quote stands for one quote character, and the second of the pair is
    // skipped. This has to be tested before the plain quote below, which would otherwise close the
    // field. The line "a ""b"", c",d gives two fields: a "b", c and then d.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      field += '"';
      ++i;
    } else if (c == '"') {
      // A single quote only switches the quoted state and is not part of the text.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      // A comma outside quotes stores the finished text in the last slot and opens a new one, so a
      // line that ends in a comma yields a final empty field.
      fields.back() = QString::fromStdString(field);
      fields << QString{};
      field.clear();
    } else if (c != '\r' && c != '\n') {
      field += c;
    }
  }
  // The last field has no comma after it to store it.
  fields.back() = QString::fromStdString(field);
  return fields;
}

// Reads the report as raw bytes, so its CRLF endings arrive unchanged and csvFields drops the CR.
// Lines are split at each LF, even inside quotes, so a row has to fit on one line. A file that
// cannot be opened gives no rows, which the callers' row counts then catch.
std::vector<QStringList> reportRows(const QString& file) {
  std::ifstream in(file.toStdString(), std::ios::binary);
  std::vector<QStringList> rows;
  std::string line;
  while (std::getline(in, line))
    rows.push_back(csvFields(line));
  return rows;
}

// The word as the report file spells it, in lower case as in "stopped". The table has its own
// wording, such as "FAILED", so the two cannot be compared directly.
QString outcomeWord(UnitOutcome outcome) {
  return vexa::gui::toQString(vexa::commands::outcome_name(outcome));
}

// The job settings that match the simulated devices' test ports.
vexa::FleetJobSettings fleetTestSettings() {
  // The ports go through the same test_port mapping on both sides, or the window and the
  // simulators would miss each other. The two time limits, 5 and 30 seconds, stay well below
  // generous_ms, so a silent unit is given up by the run before the test itself times out.
  vexa::FleetJobSettings settings;
  settings.boot_ports = vexa::testing::boot_server_ports();
  settings.fleet.trigger_port = vexa::testing::test_port(vexa::netboot::trigger_port);
  settings.fleet.link_port = vexa::testing::test_port(vexa::link::device_port);
  settings.fleet.boot_silence_limit = std::chrono::milliseconds(5000);
  settings.recover_wait = std::chrono::milliseconds(30000);
  return settings;
}

// The progress bar the table draws for `row`, in the table's own palette.
QStyleOptionProgressBar drawnBar(const FleetWindow& window, int row) {
  // Asks the delegate for the style option without painting anything, so a test can compare
  // progress and colours exactly. initFrom() brings in the table's palette, which the error colour
  // is measured against; the rectangle is just some plausible cell size.
  QStyleOptionViewItem option;
  option.initFrom(&window.table());
  option.rect = QRect(0, 0, 120, 20);
  return vexa::gui::FleetProgressDelegate::barOption(
      option, window.model().index(row, FleetTableModel::progress));
}

// A recorder in place of the window's boxes and questions.
struct FleetBoxes {
  std::vector<vexa::gui::MessageRequest> shown;
  QStringList asked;
  // Looked up when a question comes, not when the recorder is attached, so a test can say No to
  // one question and Yes to the next.
  bool answer = true;

  // The window keeps callbacks that hold this object's address, so the recorder must stay where it
  // is for as long as boxes or questions can come up.
  void attach(FleetWindow& window) {
    window.setMessagePresenter(
        [this](QWidget*, const vexa::gui::MessageRequest& request) { shown.push_back(request); });
    window.setQuestion([this](const QString&, const QString& text) {
      asked << text;
      return answer;
    });
  }
};

// Matches the whole text, trailing dots included, and gives null when there is no such entry. The
// callers check for null before they use the action, and keep the menu alive while they do.
QAction* menuAction(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

}  // namespace

// The class has no data members, so nothing passes from one test to the next through it: the tests
// build their own folders, devices and windows as they need them.
class FleetWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void aWholeRunThenAStoppedOneEachUnitInTheTableAndTheReport();
  void aBadDevicesFileIsShownByItsLineAndCannotStart_data();
  void aBadDevicesFileIsShownByItsLineAndCannotStart();
  void aRefusedPreflightIsShownAsTheCommandLineShowsIt();
  void everyControlHasANameAndTabReachesIt();
  void theFeedHandsOverEachChangedUnitOnceAndWritesRowsAsUnitsEnd();
  void aFailedUnitStandsWhereItFailed_data();
  void aFailedUnitStandsWhereItFailed();
  void whatARetryAndARecoverTakeUp_data();
  void whatARetryAndARecoverTakeUp();
  void aUnitLeftInItsBootLoaderIsRecoveredAndAFailedOneRetried();
  void theWindowIsAWindowNamedByItsCaption();
};

// Plays the same devices file on both sides: the simulators are built from its text and the window
// opens it from disk. The two runs share one window and one report file, so the second also shows
// that rows are added after the old ones and that the table starts afresh.
void FleetWindowTest::aWholeRunThenAStoppedOneEachUnitInTheTableAndTheReport() {
  // The main image has 120000 bytes, clear of the 100000 that the file selection tests show to be
  // the least a main image may have.
  const ImageFolder folder({{"main.bin", vexa::testing::pattern(120000, 21)},
                            {"chan.bin", vexa::testing::pattern(3000, 22)}});
  std::ostringstream text;
  text << "name,mac,device_ip,main,channel,faults\n";
  for (unsigned i = 0; i < unit_count; ++i) {
    const TestNet net = test_net(Suite::gui_fleet_window, i);
    // The fault counts boards from 0, so its board 2 is the one the window's reason later calls
    // channel board 3. The faults column is meant for the simulator alone; the window notes it and
    // goes on.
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
    // Held by pointer so that a device already running does not move when the vector grows.
    sims.push_back(std::make_unique<vexa::sim::SimDevice>(row.options));
    // start() returns something that tests true on failure, hence the negation.
    QVERIFY(!sims.back()->start());
  }

  // Declared after the simulators and so destroyed before them: the devices are still there while
  // the window goes away.
  FleetWindow window;
  window.setJobSettings(fleetTestSettings());
  int asked = 0;
  // Replaces the real question, which would wait for somebody to answer it, and counts how often
  // it is asked.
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
  // The footer counts the file's units as soon as it is read, as the notes do.
  QCOMPARE(window.summaryText(), QStringLiteral("6 units"));
  QVERIFY2(window.problemsText().contains(QStringLiteral("devices.csv: 6 units")),
           qPrintable(window.problemsText()));
  FleetBoxes boxes;
  boxes.attach(window);

  // A whole run: every unit reaches its outcome, the refusing one failed with its reason.
  QSignalSpy finished(&window, &FleetWindow::runFinished);
  QTest::mouseClick(&window.startButton(), Qt::LeftButton);
  QVERIFY(window.running());
  QVERIFY(!window.startButton().isEnabled());
  QVERIFY(finished.wait(generous_ms));
  // A refused preflight puts an "Error: " line here, as a later test shows. Its absence tells a
  // run that really began from one that ended before it touched a device.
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
      // Its bar stays where it failed, in the error colour, not the highlight every other has.
      const QStyleOptionProgressBar bar = drawnBar(window, row);
      QVERIFY2(bar.progress < 100, qPrintable(QString::number(bar.progress)));
      const QPalette table_palette = window.table().palette();
      QVERIFY(bar.palette.color(QPalette::Highlight) != table_palette.color(QPalette::Highlight));
      QCOMPARE(bar.palette.color(QPalette::Highlight), vexa::gui::errorColour(table_palette));
      QVERIFY(model.index(row, FleetTableModel::name).data(Qt::FontRole).value<QFont>().bold());
      // The reason whole: in its tooltip and in the box Show Reason opens, from its menu.
      const QString whole = vexa::gui::toQString(state.reason);
      QCOMPARE(model.index(row, FleetTableModel::reason).data(Qt::ToolTipRole).toString(), whole);
      // Built after the run, since which entries can be chosen depends on how the unit ended.
      const std::unique_ptr<QMenu> menu = window.rowMenu(row);
      QAction* show_reason = menuAction(*menu, QStringLiteral("Show Reason..."));
      QVERIFY(show_reason != nullptr && show_reason->isEnabled());
      show_reason->trigger();
      // The recorder has been attached since before the run, so exactly one box also means that
      // the run brought up none of its own, not even for the failed unit.
      QCOMPARE(boxes.shown.size(), std::size_t{1});
      QCOMPARE(boxes.shown[0].text, whole);
      QCOMPARE(boxes.shown[0].caption, QStringLiteral("unit3: FAILED"));
      QCOMPARE(boxes.shown[0].icon, vexa::MessageIcon::error);
      // Not left in its boot loader: its own Recover is offered but cannot be chosen.
      QAction* recover = menuAction(*menu, QStringLiteral("Recover Main Board..."));
      QVERIFY(recover != nullptr && !recover->isEnabled());
    } else {
      QCOMPARE(*state.outcome, UnitOutcome::done);
      QCOMPARE(reason, QString());
      QCOMPARE(drawnBar(window, row).progress, 100);
    }
  }
  // Every board and outcome word fits its column, and the reason column is no wider than its
  // longest reason needs.
  const QTableView& view = window.table();
  for (int row = 0; row < model.rowCount(); ++row) {
    for (const int column : {FleetTableModel::board, FleetTableModel::outcome}) {
      const QString words = model.index(row, column).data().toString();
      QVERIFY2(view.fontMetrics().horizontalAdvance(words) < view.columnWidth(column),
               qPrintable(words));
    }
  }
  // Starts from the header's own word, because a column is allowed the width of its caption even
  // when the reasons are shorter.
  int longest = view.fontMetrics().horizontalAdvance(QStringLiteral("Reason"));
  for (int row = 0; row < model.rowCount(); ++row) {
    longest = std::max(longest, view.fontMetrics().horizontalAdvance(
                                    model.index(row, FleetTableModel::reason).data().toString()));
  }
  const int reason_width = view.columnWidth(FleetTableModel::reason);
  // Four average characters are allowed on top of the longest text, for margins.
  QVERIFY2(reason_width <= longest + 4 * view.fontMetrics().averageCharWidth(),
           qPrintable(QStringLiteral("%1 for %2").arg(reason_width).arg(longest)));
  QVERIFY2(window.summaryText().startsWith(QStringLiteral("5 of 6 done, 1 failed, 0 not finished")),
           qPrintable(window.summaryText()));

  // The report: the header and six rows, each as its row of the table says.
  const auto checkReport = [&](std::size_t rows_before) {
    const std::vector<QStringList> rows = reportRows(window.reportFile());
    QCOMPARE(rows.size(), 1 + rows_before + unit_count);
    QCOMPARE(rows[0].mid(0, 5), (QStringList{"name", "mac", "device_ip", "outcome", "reason"}));
    // Skips the rows of earlier runs, because the table holds the latest run's results and the old
    // rows need not match them.
    for (std::size_t i = 1 + rows_before; i < rows.size(); ++i) {
      const QStringList& fields = rows[i];
      // Units end in no fixed order, so a report row finds its table row by name: "unit3" without
      // its first four characters is row 3.
      const int row = fields[0].mid(4).toInt();  // "unitN"
      QCOMPARE(fields[0], model.index(row, FleetTableModel::name).data().toString());
      QCOMPARE(fields[1], model.index(row, FleetTableModel::mac).data().toString());
      QCOMPARE(fields[2], model.index(row, FleetTableModel::address).data().toString());
      QCOMPARE(fields[3], outcomeWord(*model.state(row).outcome));
      QCOMPARE(fields[4], model.index(row, FleetTableModel::reason).data().toString());
    }
  };
  checkReport(0);
  // A failed QCOMPARE inside the lambda returns from the lambda alone. Without this check the test
  // would go on to the second run after a failure.
  if (QTest::currentTestFailed()) return;

  // A second run, two units at a time, stopped once one is programming: the question is asked,
  // and every unit ends, begun or not, and is reported after the first run's rows.
  window.setJobs(2);
  QTest::mouseClick(&window.startButton(), Qt::LeftButton);
  QVERIFY(window.running());
  // Waits for a unit to be under way before stopping. With two jobs, at most two units have begun
  // by then and the other four are still waiting, which the count of stopped units below relies
  // on.
  QTRY_VERIFY_WITH_TIMEOUT(model.tally().running > 0, generous_ms);
  QVERIFY(window.stopButton().isEnabled());
  QTest::mouseClick(&window.stopButton(), Qt::LeftButton);
  QCOMPARE(asked, 1);
  // Stop goes grey at once, while the units under way are still ending, so it cannot be pressed
  // twice.
  QVERIFY(!window.stopButton().isEnabled());
  QVERIFY(finished.wait(generous_ms));
  QCOMPARE(finished.count(), 2);
  const FleetTableModel::Tally tally = model.tally();
  QCOMPARE(tally.running, 0u);
  // With none running, the three outcomes have to add up to the whole fleet, which leaves no unit
  // without an outcome.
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
  // One bad line refuses the file as a whole, so the good unit before it is not listed either.
  QCOMPARE(window.model().rowCount(), 0);
  window.start();  // refused as the button is
  QVERIFY(!window.running());
}

void FleetWindowTest::aRefusedPreflightIsShownAsTheCommandLineShowsIt() {
  const ImageFolder folder({{"main.bin", vexa::testing::pattern(120000, 1)},
                            {"chan.bin", vexa::testing::pattern(3000, 2)}});
  // The first block after those of the whole run. No simulator is started on it, as the run is to
  // stop before it reaches a device.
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
  // runFinished comes for a refused run as well, so whoever waits for it is not left hanging.
  QVERIFY(finished.wait(generous_ms));
  const QString shown = window.problemsText();
  QVERIFY2(shown.contains(QStringLiteral("Error: ")), qPrintable(shown));
  QVERIFY2(shown.contains(QStringLiteral("no interface of this host holds the address 192.0.2.1")),
           qPrintable(shown));
  QVERIFY2(shown.endsWith(QStringLiteral("fleet: stopped before any device was touched")),
           qPrintable(shown));
  // The unit was not begun, so it has no outcome rather than a failed one, and the run can be
  // started again once the address is put right.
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
  // Stops when Tab leads to a control already seen, when the focus is lost, or after 100 steps. A
  // control that kept Tab to itself would end the walk early, and the controls behind it would
  // then fail the check below as not reached.
  for (int i = 0; i < 100 && QApplication::focusWidget() != nullptr; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (reached.contains(QApplication::focusWidget())) break;
    reached.insert(QApplication::focusWidget());
  }
  const QList<QWidget*> controls = window.findChildren<QWidget*>();
  int checked = 0;
  for (QWidget* control : controls) {
    // Passes over what the keyboard is not meant to stop at: widgets without Tab focus, disabled
    // or hidden ones, those that hand their focus to another widget, and the inner parts of scroll
    // areas such as the table.
    if (!(control->focusPolicy() & Qt::TabFocus) || !control->isEnabled() ||
        !control->isVisible() || control->focusProxy() != nullptr ||
        qobject_cast<QAbstractScrollArea*>(control->parentWidget()) != nullptr) {
      continue;
    }
    ++checked;
    QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
    QVERIFY2(reached.contains(control), qPrintable(control->accessibleName()));
  }
  // Guards the loop itself: if the conditions above passed over nearly everything, the checks
  // inside would prove nothing.
  QVERIFY(checked >= 12);
}

// Drives the feed directly, without window or devices, in the order a run reports: start, board,
// progress, end. take() hands over what has changed since the last call and clears it.
void FleetWindowTest::theFeedHandsOverEachChangedUnitOnceAndWritesRowsAsUnitsEnd() {
  const ImageFolder folder;
  std::vector<vexa::commands::FleetDevice> devices(2);
  devices[0].name = "first";
  devices[1].name = "second";
  const std::string report_name = (folder.path() / "report.csv").string();
  vexa::commands::ReportFile report = vexa::commands::open_report(report_name);
  QVERIFY(report.refused.empty());
  std::vector<std::string> logged;
  // The feed is given a bare pointer to the report's stream, so the report is declared first and
  // outlives it.
  vexa::FleetFeed feed(devices, report.file.get(),
                       [&logged](std::string_view line) { logged.emplace_back(line); });
  feed.diagnostic(1, "Bytes received: 64");
  // The feed puts the unit's name in front and a line end behind, since lines of several units mix
  // in one log.
  QCOMPARE(logged, std::vector<std::string>{"second: Bytes received: 64\n"});

  feed.unit_started(0);
  feed.unit_board(0, 1);
  for (unsigned position = 0; position <= 100; ++position)
    feed.unit_progress(0, 1, position);
  std::vector<vexa::UnitChange> changes = feed.take();
  QCOMPARE(changes.size(), std::size_t{1});  // a hundred steps, one change
  QCOMPARE(changes[0].unit, std::size_t{0});
  // Of the 101 positions only the latest state counts: board 1 at 100.
  QCOMPARE(changes[0].state.percent, vexa::unit_percent(1, 100));
  QCOMPARE(changes[0].state.board, std::optional<unsigned>(1));
  QVERIFY(feed.take().empty());

  vexa::commands::UnitReport ended;
  // Unit 1 was not started, yet its end gives a row and a change like that of a unit that ran.
  // This is how units that a stop keeps from beginning reach the report.
  ended.unit = 1;
  ended.outcome = UnitOutcome::stopped;
  ended.reason = "stopped before it began";
  feed.unit_finished(ended);
  // The row is in the file before the window looks.
  const std::vector<QStringList> rows = reportRows(QString::fromStdString(report_name));
  // The header and one row. Unit 0 is still under way and gets its row when it ends. The file is
  // read while the feed still has it open, so the row must have been flushed by then.
  QCOMPARE(rows.size(), std::size_t{2});
  QCOMPARE(rows[1].mid(0, 1), QStringList{QStringLiteral("second")});
  QCOMPARE(rows[1][3], QStringLiteral("stopped"));
  changes = feed.take();
  QCOMPARE(changes.size(), std::size_t{1});
  QCOMPARE(changes[0].unit, std::size_t{1});
  QCOMPARE(changes[0].state.outcome, std::optional<UnitOutcome>(UnitOutcome::stopped));
}

void FleetWindowTest::aFailedUnitStandsWhereItFailed_data() {
  QTest::addColumn<int>("outcome");
  // In this list and the next, positions 0 to 3 are channel boards 1 to 4 and position 4 is the
  // main board, so index 2 belongs to channel board 3.
  QTest::addColumn<QList<int>>("results");  // each board's result code; -1 not attempted
  QTest::addColumn<QList<int>>("reached");  // each board's last position
  QTest::addColumn<int>("before");          // the unit's percent when it ended
  QTest::addColumn<int>("percent");
  const QList<int> all_ok{0, 0, 0, 0, 0};
  const QList<int> all_full{100, 100, 100, 100, 100};
  QTest::newRow("done is full") << int(UnitOutcome::done) << all_ok << all_full << 100 << 100;
  // The main board was programmed after the failure and the unit had reached 100, yet the bar goes
  // back to the failed board: index 2, at position 30.
  QTest::newRow("channel board 3 failed, the main board after it programmed")
      << int(UnitOutcome::failed) << QList<int>{0, 0, 1, 0, 0} << QList<int>{100, 100, 30, 100, 100}
      << 100 << int(vexa::unit_percent(2, 30));
  QTest::newRow("the main board failed half way")
      << int(UnitOutcome::failed) << QList<int>{0, 0, 0, 0, 2} << QList<int>{100, 100, 100, 100, 50}
      << 90 << int(vexa::unit_percent(4, 50));
  // Without a single result there is no failed board to go back to, so the percent from before is
  // kept.
  QTest::newRow("failed with no board tried stays where it was")
      << int(UnitOutcome::failed) << QList<int>{-1, -1, -1, -1, -1} << QList<int>{0, 0, 0, 0, 0}
      << 0 << 0;
  // The last block was sent but the main board has no result, so the percent stops at 99. A full
  // bar is kept for units that are done.
  QTest::newRow("not finished at the last block is not full")
      << int(UnitOutcome::stopped) << QList<int>{0, 0, 0, 0, -1} << all_full << 100 << 99;
}

void FleetWindowTest::aFailedUnitStandsWhereItFailed() {
  QFETCH(int, outcome);
  QFETCH(QList<int>, results);
  QFETCH(QList<int>, reached);
  QFETCH(int, before);
  QFETCH(int, percent);
  vexa::commands::UnitReport report;
  report.outcome = static_cast<UnitOutcome>(outcome);
  std::array<unsigned, vexa::board_count> positions{};
  for (unsigned board = 0; board < vexa::board_count; ++board) {
    // A board marked -1 keeps the default result of a new report, which stands for not attempted.
    if (results[int(board)] >= 0) report.boards[board].result = unsigned(results[int(board)]);
    positions[board] = unsigned(reached[int(board)]);
  }
  QCOMPARE(int(vexa::ended_percent(report, positions, unsigned(before))), percent);
}

void FleetWindowTest::whatARetryAndARecoverTakeUp_data() {
  QTest::addColumn<QList<int>>("outcomes");  // -1 not ended
  QTest::addColumn<QStringList>("reasons");
  QTest::addColumn<QList<int>>("failed");
  QTest::addColumn<QList<int>>("in_boot_loader");
  // Built from pointer and length, so the text does not have to end in a null character.
  const QString left = QString::fromUtf8(vexa::commands::in_boot_loader_reason.data(),
                                         qsizetype(vexa::commands::in_boot_loader_reason.size()));
  // Unit 1 failed for another reason and is only to be retried. Unit 2 failed and its reason
  // mentions the boot loader in the middle, so it belongs to both lists. Unit 3 was stopped in
  // that state and is only to be recovered. Unit 4 has not ended and belongs to neither.
  QTest::newRow("a fleet's reasons")
      << QList<int>{int(UnitOutcome::done), int(UnitOutcome::failed), int(UnitOutcome::failed),
                    int(UnitOutcome::stopped), -1}
      << QStringList{QString(), QStringLiteral("ERR_PGM02 at channel board 3"),
                     QStringLiteral("no BOOTP request came; ") + left + QStringLiteral("; run `x`"),
                     left + QStringLiteral("; run `x`"), QString()}
      << QList<int>{1, 2} << QList<int>{2, 3};
  // Being stopped is not enough to be offered: unit 1 did not begin, so its board was left as it
  // was. Unit 0 was waited for in vain, so its board may still need recovering.
  QTest::newRow("a recover that heard nothing is offered again")
      << QList<int>{int(UnitOutcome::stopped), int(UnitOutcome::stopped)}
      << QStringList{vexa::gui::toQString(vexa::commands::no_request_reason),
                     QStringLiteral("stopped before it began")}
      << QList<int>{} << QList<int>{0};
  // Unit 1 has the boot loader reason but no outcome. A reason counts only once the unit has
  // ended.
  QTest::newRow("nothing to take up")
      << QList<int>{int(UnitOutcome::done), -1} << QStringList{QString(), left} << QList<int>{}
      << QList<int>{};
}

void FleetWindowTest::whatARetryAndARecoverTakeUp() {
  QFETCH(QList<int>, outcomes);
  QFETCH(QStringList, reasons);
  QFETCH(QList<int>, failed);
  QFETCH(QList<int>, in_boot_loader);
  std::vector<vexa::UnitState> states(std::size_t(outcomes.size()));
  for (qsizetype i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i] >= 0) states[std::size_t(i)].outcome = static_cast<UnitOutcome>(outcomes[i]);
    states[std::size_t(i)].reason = reasons[i].toStdString();
  }
  const auto asList = [](const std::vector<std::size_t>& units) {
    QList<int> list;
    for (const std::size_t unit : units)
      list << int(unit);
    return list;
  };
  QCOMPARE(asList(vexa::failed_units(states)), failed);
  QCOMPARE(asList(vexa::units_in_boot_loader(states)), in_boot_loader);
}

// Two units: one whose channel board 2 refuses, one whose power fails while its main image is
// sent, leaving its main board in its boot loader. The second is recovered from its row's menu,
// then the first, its fault mended, is retried: both end done, and neither run touches the other.
void FleetWindowTest::aUnitLeftInItsBootLoaderIsRecoveredAndAFailedOneRetried() {
  // Kept apart from the folder so that the recovered device's image can be compared with it at the
  // end.
  const std::vector<std::uint8_t> main_image = vexa::testing::pattern(120000, 31);
  const ImageFolder folder(
      {{"main.bin", main_image}, {"chan.bin", vexa::testing::pattern(3000, 32)}});
  const TestNet refusing = test_net(Suite::gui_fleet_window, 7);
  const TestNet cut = test_net(Suite::gui_fleet_window, 8);
  const std::filesystem::path devices =
      folder.write_text("devices.csv",
                        "name,mac,device_ip,main,channel\n"
                        "refusing," +
                            refusing.mac_text() + "," + refusing.device_text() +
                            ",main.bin,chan.bin\n"
                            "cut," +
                            cut.mac_text() + "," + cut.device_text() + ",main.bin,chan.bin\n");
  vexa::sim::SimOptions refusing_options = vexa::testing::sim_options(refusing);
  // Copied before the fault is added below; taken after it, the mended device would refuse again.
  vexa::sim::SimOptions mended_options = refusing_options;
  // Boards count from 0 here, so 1 is channel board 2.
  refusing_options.link_faults.commands.push_back(
      {vexa::sim::LinkCommand::start, 1, 0, std::uint8_t{3}});
  vexa::sim::SimOptions cut_options = vexa::testing::sim_options(cut);
  cut_options.boot_faults.board.power_cut_block = 40;
  // Dark for longer than the boot server waits on a silent board: the run gives it up.
  cut_options.boot_faults.board.power_back_after = std::chrono::milliseconds(3000);
  // Once its power is back the board asks for an image every 300 ms, so the later recover has a
  // request to answer.
  cut_options.boot_faults.board.request_interval = std::chrono::milliseconds(300);
  // Held by pointer because this device is replaced halfway through, while the other stays up for
  // the whole test.
  auto refusing_sim = std::make_unique<vexa::sim::SimDevice>(refusing_options);
  vexa::sim::SimDevice cut_sim(cut_options);
  QVERIFY(!refusing_sim->start());
  QVERIFY(!cut_sim.start());

  FleetWindow window;
  vexa::FleetJobSettings settings = fleetTestSettings();
  // Shorter than the usual 5000 ms of these tests, because the board is dark for 3000 ms. At 5000
  // the board would be back before the run gave it up, and there would be nothing to recover.
  settings.fleet.boot_silence_limit = std::chrono::milliseconds(2000);
  window.setJobSettings(settings);
  FleetBoxes boxes;
  boxes.attach(window);
  window.show();
  window.openDevicesFile(QString::fromStdString(devices.string()));
  window.setLocalAddress(vexa::gui::toQString(refusing.host_text()));
  window.setReportFile({});
  QCOMPARE(window.summaryText(), QStringLiteral("2 units"));
  QVERIFY(!window.retryButton().isEnabled());
  QVERIFY(!window.recoverAllButton().isEnabled());
  QSignalSpy finished(&window, &FleetWindow::runFinished);
  window.start();
  QVERIFY(finished.wait(generous_ms));
  FleetTableModel& model = window.model();
  QCOMPARE(model.state(0).outcome, std::optional<UnitOutcome>(UnitOutcome::failed));
  QVERIFY2(model.state(1).outcome == UnitOutcome::failed, model.state(1).reason.c_str());
  QVERIFY2(vexa::left_in_boot_loader(model.state(1)), model.state(1).reason.c_str());
  // A refused channel board does not leave the main board in its boot loader, so the two
  // follow-ups have one unit each to take up.
  QVERIFY(!vexa::left_in_boot_loader(model.state(0)));
  QVERIFY(window.retryButton().isEnabled());
  QVERIFY(window.recoverAllButton().isEnabled());

  // Recover from the row's menu: asked first, naming one unit; No leaves everything as it is.
  const std::unique_ptr<QMenu> menu = window.rowMenu(1);
  QAction* recover = menuAction(*menu, QStringLiteral("Recover Main Board..."));
  QVERIFY(recover != nullptr && recover->isEnabled());
  // The same menu entry is triggered twice, with No and then with Yes. trigger() returns after the
  // question is answered, so the count and the running state can be checked at once.
  boxes.answer = false;
  recover->trigger();
  QCOMPARE(boxes.asked.size(), 1);
  QVERIFY(!window.running());
  boxes.answer = true;
  recover->trigger();
  QCOMPARE(boxes.asked.size(), 2);
  QVERIFY2(boxes.asked[1].startsWith(
               QStringLiteral("Recover the main board of 1 unit left in the boot loader?")),
           qPrintable(boxes.asked[1]));
  QVERIFY(window.running());
  QVERIFY(finished.wait(generous_ms));
  QCOMPARE(model.state(1).outcome, std::optional<UnitOutcome>(UnitOutcome::done));
  QCOMPARE(model.state(1).percent, 100u);
  // Asks the device what it received, so the outcome in the table does not rest on the window's
  // word alone.
  const std::optional<std::vector<std::uint8_t>> served = cut_sim.boot_report().image;
  QVERIFY(served.has_value());
  QVERIFY(*served == main_image);
  QVERIFY(cut_sim.application_running());
  // The other row was not part of it.
  QCOMPARE(model.state(0).outcome, std::optional<UnitOutcome>(UnitOutcome::failed));
  // The recovered unit was the only one left in its boot loader, so there is nothing more to
  // offer. The failed unit does not count here.
  QVERIFY(!window.recoverAllButton().isEnabled());

  // The refusing unit mended, Retry Failed Units updates it alone.
  refusing_sim.reset();
  refusing_sim = std::make_unique<vexa::sim::SimDevice>(mended_options);
  QVERIFY(!refusing_sim->start());
  // Noted before the retry and compared after it: unchanged counts of triggers and connections
  // show that the other device was not contacted, which its unchanged outcome alone would not.
  const unsigned cut_triggers = cut_sim.boot_report().triggers;
  const unsigned cut_connects = cut_sim.connect_requests();
  QTest::mouseClick(&window.retryButton(), Qt::LeftButton);
  QCOMPARE(boxes.asked.size(), 3);
  QVERIFY2(boxes.asked[2].startsWith(QStringLiteral("Update 1 failed unit again?")),
           qPrintable(boxes.asked[2]));
  QVERIFY(finished.wait(generous_ms));
  QCOMPARE(model.state(0).outcome, std::optional<UnitOutcome>(UnitOutcome::done));
  QCOMPARE(model.state(1).outcome, std::optional<UnitOutcome>(UnitOutcome::done));
  QCOMPARE(cut_sim.boot_report().triggers, cut_triggers);
  QCOMPARE(cut_sim.connect_requests(), cut_connects);
  // The summary covers the whole table, so the unit recovered in the earlier run counts along with
  // the one just retried.
  QVERIFY2(window.summaryText().startsWith(QStringLiteral("2 of 2 done, 0 failed, 0 not finished")),
           qPrintable(window.summaryText()));
  QVERIFY(!window.retryButton().isEnabled());
}

void FleetWindowTest::theWindowIsAWindowNamedByItsCaption() {
  FleetWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Qt keeps and owns this interface, so the test does not delete it.
  QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&window);
  QVERIFY(shown != nullptr);
  // A screen reader announces the role together with the name. The last check ties that name to
  // the caption, so the two cannot drift apart.
  QCOMPARE(shown->role(), QAccessible::Window);
  QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("VEXA Fleet Update"));
  QCOMPARE(shown->text(QAccessible::Name), window.windowTitle());
}

QTEST_MAIN(FleetWindowTest)
#include "gui_fleet_window_test.moc"
