/*
 * Lets the operator choose a devices file and images, run the update on a worker thread and watch
 * it in a table. Opening a file or picking an image leads to replan(), which rebuilds the devices,
 * the notes and the table. startRun() checks the inputs, fills request_ and posts a job; the job
 * reports into feed_, which a timer empties into the model through flush(). Its end comes back as
 * a queued call to onJobFinished(). running_ keeps a second run or another devices file out
 * meanwhile, and stop_ is the flag that asks the job to end.
 */
#include "app/qt/fleet_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/fleet_feed.h"
#include "app/fleet_follow_up.h"
#include "app/qt/app_icon.h"
#include "app/qt/fleet_table_model.h"
#include "app/qt/qt_text.h"
#include "commands/check_text.h"
#include "commands/fleet_session.h"
#include "display/dialog_texts.h"
#include "platform/image_snapshot.h"

namespace vexa::gui {
namespace {

// The window looks at what the run's threads gathered this often: ten redraws a second at most.
constexpr int redraw_ms = 100;

// No is the default button, so pressing Enter without reading declines.
bool askYesNo(QWidget* owner, const QString& caption, const QString& text) {
  return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// Screen readers are told the window is a window, with its caption as its name: a plain widget
// at the top level is otherwise reported as a client area ("filler").
QAccessibleInterface* fleetWindowAccessible(const QString& class_name, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  // Null tells Qt to go on to its other factories. This one answers only for a fleet window at the
  // top level, and leaves every other widget to Qt's usual handling.
  if (widget == nullptr || !widget->isWindow() ||
      class_name != QLatin1String(FleetWindow::staticMetaObject.className())) {
    return nullptr;
  }
  // Qt's accessibility cache owns the interface from here on.
  return new QAccessibleWidget(widget, QAccessible::Window);
}

bool askToStop(QWidget* owner) {
  return QMessageBox::question(owner, QStringLiteral("Stop the fleet update"),
                               QStringLiteral("Stop every unit? Each ends at its next check and "
                                              "is reported as not finished, or failed."),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

// A cancelled dialog gives an empty name, returned as nullopt. The save dialog does not ask about
// overwriting, because a report that already exists is added to, not replaced.
std::optional<QString> askForFile(QWidget* owner, const QString& title, bool save) {
  const QString file = save ? QFileDialog::getSaveFileName(owner, title, {}, {}, nullptr,
                                                           QFileDialog::DontConfirmOverwrite)
                            : QFileDialog::getOpenFileName(owner, title);
  if (file.isEmpty()) return std::nullopt;
  return file;
}

// Made without a parent: the layout it is added to gives it one, and with that an owner.
QLineEdit* readOnlyField(const QString& accessible_name) {
  auto* field = new QLineEdit;
  field->setReadOnly(true);
  field->setAccessibleName(accessible_name);
  return field;
}

QPushButton* button(const QString& text, const QString& accessible_name) {
  auto* made = new QPushButton(text);
  made->setAccessibleName(accessible_name);
  made->setAutoDefault(false);
  return made;
}

// An image field and its digest: the one image every row uses, or a word on how many there are.
void showImage(const std::set<std::filesystem::path>& images, QLineEdit& field, QLineEdit& digest) {
  // The set holds distinct paths, so twenty rows naming the same image count as one and its path
  // and digest are shown.
  if (images.empty()) {
    field.clear();
    digest.clear();
  } else if (images.size() > 1) {
    field.setText(QStringLiteral("%1 images, as the rows name them").arg(images.size()));
    digest.setText(QStringLiteral("one for each image: the report names each unit's"));
  } else {
    const std::filesystem::path& path = *images.begin();
    field.setText(toQString(path.string()));
    // The image is read here just for its digest. If that fails, the digest field shows the reason
    // instead.
    const SnapshotOutcome read = take_snapshot(path);
    digest.setText(read.image ? QStringLiteral("SHA-256 %1").arg(toQString(read.image->sha256))
                              : toQString(read.detail));
  }
}

}  // namespace

// createControls() has to come before updateButtons() and showSummary(), which use the widgets it
// makes.
FleetWindow::FleetWindow(DiagnosticSettings diagnostics, QWidget* parent)
    : QWidget(parent),
      confirm_stop_([this] { return askToStop(this); }),
      pick_file_([this](const QString& title) { return askForFile(this, title, false); }),
      ask_([this](const QString& caption, const QString& text) {
        return askYesNo(this, caption, text);
      }) {
  // A function-local static runs its initializer once, so the factory is installed a single time
  // however many windows are made.
  static const bool accessible_installed = [] {
    QAccessible::installFactory(fleetWindowAccessible);
    return true;
  }();
  static_cast<void>(accessible_installed);
  // With neither a file nor echo wanted, diagnostics_ stays null and startRun() gives the feed an
  // empty sink.
  if (!diagnostics.file.empty() || diagnostics.echo_to_stdout) {
    diagnostics_ = std::make_shared<DiagnosticLog>(std::move(diagnostics));
  }
  setWindowTitle(QStringLiteral("VEXA Fleet Update"));
  setWindowIcon(applicationIcon());
  setAccessibleName(windowTitle());
  createControls();
  // Room for the table's columns and a dozen rows, in the desktop font's own measure.
  resize(fontMetrics().averageCharWidth() * 150, fontMetrics().lineSpacing() * 40);
  // Only set up here; startRun() starts it and onJobFinished() stops it, so an idle window does
  // not wake up.
  redraw_timer_ = new QTimer(this);
  redraw_timer_->setInterval(redraw_ms);
  connect(redraw_timer_, &QTimer::timeout, this, [this] { flush(); });
  updateButtons();
  showSummary(nullptr);
}

FleetWindow::~FleetWindow() {
  // The run ends at its next check; the worker is joined before the feed and the report go.
  stop_.raise();
}

void FleetWindow::createControls() {
  settings_ = new QGroupBox(QStringLiteral("Devices and images"));
  auto* grid = new QGridLayout(settings_);
  int row = 0;
  // Adds one grid line and moves `row` on. The buddy makes the label's & shortcut put the focus in
  // the field. The digest lines below are added without this helper and must advance `row`
  // themselves, or the next line would land on top of them.
  auto addRow = [&](const QString& label_text, QWidget* field, QWidget* first = nullptr,
                    QWidget* second = nullptr) {
    auto* label = new QLabel(label_text);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (first != nullptr) grid->addWidget(first, row, 2);
    if (second != nullptr) grid->addWidget(second, row, 3);
    ++row;
  };

  devices_edit_ = readOnlyField(QStringLiteral("Devices file"));
  auto* open_devices =
      button(QStringLiteral("&Open Devices File..."), QStringLiteral("Open devices file"));
  connect(open_devices, &QPushButton::clicked, this, [this] { pickDevicesFile(); });
  addRow(QStringLiteral("&Devices file:"), devices_edit_, open_devices);

  main_edit_ = readOnlyField(QStringLiteral("Main image"));
  main_sha_ = readOnlyField(QStringLiteral("Main image SHA-256"));
  auto* browse_main =
      button(QStringLiteral("Browse &Main..."), QStringLiteral("Browse main image"));
  connect(browse_main, &QPushButton::clicked, this, [this] { pickImage(true); });
  addRow(QStringLiteral("Main image:"), main_edit_, browse_main);
  // The digest has no label and spans columns 1 to 3, under the field and its button.
  grid->addWidget(main_sha_, row++, 1, 1, 3);

  channel_edit_ = readOnlyField(QStringLiteral("Channel image"));
  channel_sha_ = readOnlyField(QStringLiteral("Channel image SHA-256"));
  auto* browse_channel =
      button(QStringLiteral("Browse &Channel..."), QStringLiteral("Browse channel image"));
  connect(browse_channel, &QPushButton::clicked, this, [this] { pickImage(false); });
  addRow(QStringLiteral("Channel image:"), channel_edit_, browse_channel);
  grid->addWidget(channel_sha_, row++, 1, 1, 3);

  local_edit_ = new QLineEdit(toQString(texts::default_local_ip));
  local_edit_->setAccessibleName(QStringLiteral("Local address"));
  jobs_spin_ = new QSpinBox;
  jobs_spin_->setRange(1, static_cast<int>(commands::max_fleet_jobs()));
  // Set after the range: a spin box clamps its value, so a maximum below 8 would give that
  // maximum.
  jobs_spin_->setValue(8);
  jobs_spin_->setAccessibleName(QStringLiteral("Units updated at once"));
  auto* jobs_label = new QLabel(QStringLiteral("&Units at once:"));
  jobs_label->setBuddy(jobs_spin_);
  addRow(QStringLiteral("&Local address:"), local_edit_, jobs_label, jobs_spin_);

  report_edit_ = new QLineEdit;
  report_edit_->setAccessibleName(QStringLiteral("Report file"));
  // Fires for typed text and for setReportFile() alike, which keeps the Open Report Folder button
  // in step with the field.
  connect(report_edit_, &QLineEdit::textChanged, this, [this] { updateButtons(); });
  auto* choose_report =
      button(QStringLiteral("Choose &Report..."), QStringLiteral("Choose report file"));
  connect(choose_report, &QPushButton::clicked, this, [this] { pickReportFile(); });
  report_folder_button_ =
      button(QStringLiteral("Open Report &Folder"), QStringLiteral("Open report folder"));
  connect(report_folder_button_, &QPushButton::clicked, this, [this] { openReportFolder(); });
  addRow(QStringLiteral("Report file:"), report_edit_, choose_report, report_folder_button_);
  grid->setColumnStretch(1, 1);

  problems_ = new QPlainTextEdit;
  problems_->setReadOnly(true);
  problems_->setAccessibleName(QStringLiteral("Problems and notes"));
  // Tab moves on to the next control instead of being kept by the text box.
  problems_->setTabChangesFocus(true);
  problems_->setPlaceholderText(
      QStringLiteral("Open a devices file: a CSV file with a row per "
                     "unit (mac, device_ip, name, main, channel)."));
  problems_->setMaximumHeight(problems_->fontMetrics().lineSpacing() * 5);

  createTable();

  summary_ = new QLabel;
  summary_->setAccessibleName(QStringLiteral("Summary"));
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Set after the interaction flags, which choose a focus policy of their own; this way the
  // summary can be reached with Tab.
  summary_->setFocusPolicy(Qt::TabFocus);
  start_button_ = button(QStringLiteral("&Start"), QStringLiteral("Start"));
  stop_button_ = button(QStringLiteral("S&top"), QStringLiteral("Stop"));
  connect(start_button_, &QPushButton::clicked, this, [this] { start(); });
  connect(stop_button_, &QPushButton::clicked, this, [this] { stop(); });
  retry_button_ =
      button(QStringLiteral("Retr&y Failed Units"), QStringLiteral("Retry failed units"));
  recover_all_button_ = button(QStringLiteral("Recover &All in Boot Loader"),
                               QStringLiteral("Recover all in boot loader"));
  connect(retry_button_, &QPushButton::clicked, this, [this] { retryFailedUnits(); });
  connect(recover_all_button_, &QPushButton::clicked, this, [this] { recoverAllInBootLoader(); });
  // It has no parent until addLayout() below, which also gives its widgets to the window.
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(summary_, 1);
  bottom->addWidget(retry_button_);
  bottom->addWidget(recover_all_button_);
  bottom->addWidget(start_button_);
  bottom->addWidget(stop_button_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(settings_);
  layout->addWidget(problems_);
  layout->addWidget(table_, 1);
  layout->addLayout(bottom);
}

void FleetWindow::pickDevicesFile() {
  if (const std::optional<QString> file = pick_file_(QStringLiteral("Open Devices File"))) {
    openDevicesFile(*file);
  }
}

// The pick is kept apart from the devices and outlives them: each later replan() applies it again,
// also when another devices file is opened. Cancelling leaves the earlier pick as it was.
void FleetWindow::pickImage(bool main) {
  const std::optional<QString> file =
      pick_file_(main ? QStringLiteral("Main Image") : QStringLiteral("Channel Image"));
  if (!file) return;
  (main ? picked_main_ : picked_channel_) = toUtf8(*file);
  replan();
}

void FleetWindow::pickReportFile() {
  const std::optional<QString> file = askForFile(this, QStringLiteral("Report File"), true);
  if (file) setReportFile(*file);
}

void FleetWindow::openReportFolder() {
  // A relative report name is resolved against the program's current directory.
  const QString folder = QFileInfo(reportFile()).absolutePath();
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void FleetWindow::openDevicesFile(const QString& file) {
  if (running_) return;  // the run's devices stay as they were when it started
  devices_file_ = file;
  devices_edit_->setText(file);
  // The report goes next to the devices file, named after it, unless the operator chose one.
  const QFileInfo info(file);
  // For /data/site.a.csv this gives /data/site.a-report.csv: only the last extension is dropped.
  const QString next_to_it =
      info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral("-report.csv"));
  // A name equal to the last default was not chosen by the operator, so it follows the new file.
  // default_report_ must be updated only after this comparison, or the old default would look like
  // a choice.
  if (reportFile().isEmpty() || reportFile() == default_report_) setReportFile(next_to_it);
  default_report_ = next_to_it;
  replan();
}

// The devices file read as `fleet --devices` reads it, with the picked images standing in for
// --main and --channel: rows naming their own images keep them.
void FleetWindow::replan() {
  // Everything from the previous plan goes first, so a file that is refused cannot leave the old
  // refusal or notes standing.
  devices_.clear();
  plan_error_.clear();
  notes_.clear();
  if (!devices_file_.isEmpty()) {
    commands::FleetPlan plan =
        commands::plan_fleet(toUtf8(devices_file_), picked_main_, picked_channel_, true, {});
    devices_ = std::move(plan.devices);
    plan_error_ = toQString(plan.refused);
    for (const auto* notes : {&plan.passed_over, &plan.doubts}) {
      for (const commands::Check& note : *notes)
        notes_ << toQString(commands::check_text(note));
    }
  }
  // The model comes before the columns, buttons and summary below, as they are worked out from its
  // rows and states.
  model_->setDevices(devices_);
  // The table is new, so the row numbers of an earlier run mean nothing now, and the summary goes
  // back to the plain count of units.
  ran_ = false;
  run_rows_.clear();
  fitColumns();
  showImages();
  // What the file gave comes first: why it cannot be used, or how many units it holds.
  if (!plan_error_.isEmpty()) {
    // notes_ stays as the base text: startRun() and onJobFinished() add their own lines to a copy,
    // so messages of one run do not pile up in the next.
    notes_.prepend(plan_error_);
  } else if (!devices_file_.isEmpty()) {
    notes_.prepend(QStringLiteral("%1: %2").arg(
        devices_file_, devices_.size() == 1 ? QStringLiteral("1 unit")
                                            : QStringLiteral("%1 units").arg(devices_.size())));
  }
  setProblems(notes_);
  updateButtons();
  showSummary(nullptr);
}

void FleetWindow::showImages() {
  std::set<std::filesystem::path> mains;
  std::set<std::filesystem::path> channels;
  for (const commands::FleetDevice& device : devices_) {
    mains.insert(device.main_image);
    channels.insert(device.channel_image);
  }
  // Without devices there are no rows to collect from, so the picked images are shown by
  // themselves. With devices, the fields show what the rows will really use.
  if (devices_.empty() && picked_main_) mains.insert(*picked_main_);
  if (devices_.empty() && picked_channel_) channels.insert(*picked_channel_);
  showImage(mains, *main_edit_, *main_sha_);
  showImage(channels, *channel_edit_, *channel_sha_);
}

void FleetWindow::setProblems(const QStringList& lines) {
  problems_->setPlainText(lines.join(QLatin1Char('\n')));
}

QString FleetWindow::problemsText() const {
  return problems_->toPlainText();
}

QString FleetWindow::summaryText() const {
  return summary_->text();
}

void FleetWindow::setReportFile(const QString& file) {
  report_edit_->setText(file);
}

QString FleetWindow::reportFile() const {
  // Trimmed, so a field holding only spaces counts as no report.
  return report_edit_->text().trimmed();
}

void FleetWindow::setLocalAddress(const QString& address) {
  local_edit_->setText(address);
}

void FleetWindow::setJobs(int jobs) {
  jobs_spin_->setValue(jobs);
}

// Has to be called after each change to running_, stop_, the plan or the unit states, since
// nothing else refreshes these buttons. Stop goes grey as soon as a stop is asked for, though the
// run is still ending.
void FleetWindow::updateButtons() {
  start_button_->setEnabled(!running_ && plan_error_.isEmpty() && !devices_.empty());
  stop_button_->setEnabled(running_ && !stop_.is_raised());
  report_folder_button_->setEnabled(!reportFile().isEmpty());
  retry_button_->setEnabled(!running_ && !failed_units(model_->states()).empty());
  recover_all_button_->setEnabled(!running_ && !units_in_boot_loader(model_->states()).empty());
}

// While a run goes on, what it was started with cannot change: those controls are disabled and
// show the busy cursor; the table, the summary and Stop stay as they are.
void FleetWindow::setRunning(bool running) {
  // Set before updateButtons(), which reads it.
  running_ = running;
  settings_->setEnabled(!running);
  if (running) {
    settings_->setCursor(Qt::BusyCursor);
    start_button_->setCursor(Qt::BusyCursor);
  } else {
    settings_->unsetCursor();
    start_button_->unsetCursor();
  }
  updateButtons();
}

void FleetWindow::start() {
  startRun(RunKind::update, {});
}

// An empty `rows` means every device; otherwise only those rows of the table are run. The address
// and the report file are checked before request_, the feed and the table are changed, so a start
// refused there leaves the last results on view.
void FleetWindow::startRun(RunKind kind, const std::vector<std::size_t>& rows) {
  // Checked here as well as in the buttons, because a run can be started without a click on them.
  if (running_ || !plan_error_.isEmpty() || devices_.empty()) return;
  QStringList lines = notes_;
  const std::optional<Ipv4Address> local =
      Ipv4Address::parse(toUtf8(local_edit_->text().trimmed()));
  if (!local) {
    setProblems(lines << QStringLiteral("Local address '%1' is no IPv4 address: give this host's "
                                        "address on the devices' network")
                             .arg(local_edit_->text()));
    return;
  }
  // The report is opened before anything is sent: a run whose record cannot be kept is refused.
  // An earlier run's rows are kept: the new rows go after them.
  report_ = {};
  // An empty report field is allowed: the run then goes ahead without a report.
  if (!reportFile().isEmpty()) {
    report_ = commands::open_report(toUtf8(reportFile()));
    if (!report_.refused.empty()) {
      setProblems(lines << QStringLiteral("Report file %1: %2")
                               .arg(reportFile(), toQString(report_.refused)));
      return;
    }
  }
  // Takes away the message of an earlier refused start.
  setProblems(lines);
  // The worker reads request_ through `this` while the job runs, so it must not be touched again
  // until the run has ended; the running_ check above sees to that.
  request_ = {};
  if (rows.empty()) {
    request_.devices = devices_;
  } else {
    for (const std::size_t row : rows)
      request_.devices.push_back(devices_.at(row));
  }
  // Ties the job's unit numbers to table rows. For a retry of rows {3, 9}, the job knows them as
  // units 0 and 1, and flush() hands this list to the model to find rows 3 and 9 again.
  run_rows_ = rows;
  request_.local = *local;
  request_.jobs = static_cast<unsigned>(jobs_spin_->value());
  // The feed gets a plain pointer to the report file, so report_ has to stay open until the job is
  // over.
  feed_ = std::make_unique<FleetFeed>(request_.devices, report_.file.get(),
                                      diagnostics_ ? DiagnosticLog::sink(diagnostics_) : LogSink());
  if (rows.empty()) {
    model_->clearStates();
  } else {
    model_->clearStates(rows);
  }
  ran_ = true;
  // Must come before the job is posted: a flag left raised by the last stop would end the new run
  // too.
  stop_.clear();
  elapsed_.start();
  // Shared by the job, which writes it, and the finishing call, which reads it later, when this
  // function has long returned.
  auto result = std::make_shared<FleetJobResult>();
  auto job = [this, kind, result, settings = job_settings_] {
    *result = kind == RunKind::recover ? run_recover_job(request_, settings, *feed_, stop_)
                                       : run_fleet_job(request_, settings, *feed_, stop_);
  };
  // Told once the worker is free again, so a run started from its end (a retry) is taken.
  auto finished = [this, result] {
    // Queued to context_, the call runs from the event loop of the thread that object lives in,
    // and is dropped if context_ is destroyed first.
    QMetaObject::invokeMethod(
        &context_, [this, result] { onJobFinished(*result); }, Qt::QueuedConnection);
  };
  // If the job is not taken, the window does not go into its running state. If it is, even a job
  // that ends at once cannot overtake setRunning(true): its queued call waits until control is
  // back in the event loop.
  if (!worker_.post(std::move(job), std::move(finished))) return;
  setRunning(true);
  redraw_timer_->start();
  showSummary(nullptr);
}

void FleetWindow::stop() {
  if (!running_ || stop_.is_raised()) return;
  if (!confirm_stop_()) return;
  // The run may have ended while the question was up.
  if (!running_) return;
  // This only asks. running_ stays true and the table keeps updating until onJobFinished() is
  // called.
  stop_.raise();
  updateButtons();
  showSummary(nullptr);
}

void FleetWindow::flush() {
  // There is no feed before the first run.
  if (feed_) {
    const std::vector<UnitChange> changes = feed_->take();
    // The changes carry the job's own unit numbers; run_rows_ turns them into rows.
    model_->apply(changes, run_rows_);
    // A unit that ended may bring a reason longer than the column has room for.
    if (std::any_of(changes.begin(), changes.end(),
                    [](const UnitChange& change) { return change.state.outcome.has_value(); })) {
      fitReasonColumn();
    }
  }
  // Once the run is over, onJobFinished() writes the closing summary with its final figures.
  if (running_) showSummary(nullptr);
}

// `final_summary` is given only when a run has ended without being refused. While a run goes on,
// null means the counts come from the table and the time from the running clock.
void FleetWindow::showSummary(const commands::FleetSummary* final_summary) {
  if (devices_.empty() && !running_) {
    summary_->setText(QStringLiteral("No units"));
    return;
  }
  // As soon as the file is read, before any run: how many units it holds.
  if (!ran_) {
    summary_->setText(devices_.size() == 1 ? QStringLiteral("1 unit")
                                           : QStringLiteral("%1 units").arg(devices_.size()));
    return;
  }
  unsigned done = 0, failed = 0, stopped = 0, busy = 0;
  qint64 wall_ms = running_ ? elapsed_.elapsed() : 0;
  // A run of some of the units (a retry, a recover) tells the whole table, as its rows now stand.
  if (final_summary != nullptr && run_rows_.empty()) {
    done = final_summary->done;
    failed = final_summary->failed;
    stopped = final_summary->stopped;
    wall_ms = final_summary->wall.count();
  } else {
    if (final_summary != nullptr) wall_ms = final_summary->wall.count();
    const FleetTableModel::Tally tally = model_->tally();
    done = tally.done;
    failed = tally.failed;
    stopped = tally.stopped;
    busy = tally.running;
  }
  // The total is the table's row count, also when only some of the rows were run.
  QString text = toQString(commands::fleet_tally(done, static_cast<std::size_t>(model_->rowCount()),
                                                 "done", failed, stopped));
  if (running_) text += QStringLiteral(", %1 running").arg(busy);
  // After a refused run there is neither a clock nor a summary, so no time is shown. Otherwise
  // 65432 ms reads "65.4 s".
  if (running_ || final_summary != nullptr) {
    text +=
        QStringLiteral("; wall time %1 s").arg(static_cast<double>(wall_ms) / 1000.0, 0, 'f', 1);
  }
  if (running_ && stop_.is_raised()) text += QStringLiteral(" (stopping)");
  summary_->setText(text);
}

void FleetWindow::onJobFinished(const FleetJobResult& result) {
  // The timer is stopped first, then one last flush() brings in what arrived since its final tick.
  // That must precede setRunning(false), whose button update looks for failed units in the model.
  redraw_timer_->stop();
  flush();
  report_ = {};  // closes the file: every row is in it
  QStringList lines = notes_;
  for (const std::string& warning : result.warnings)
    lines << toQString(warning);
  if (!result.refusal.empty()) lines << toQString(result.refusal);
  setProblems(lines);
  // Cleared before runFinished() is emitted, so whoever listens can start another run straight
  // away.
  setRunning(false);
  showSummary(result.refusal.empty() ? &result.summary : nullptr);
  emit runFinished();
  // closeEvent() accepts this time, because running_ is now false.
  if (close_when_done_) close();
}

// While a run goes on the close is refused and remembered in close_when_done_; onJobFinished()
// then closes the window.
void FleetWindow::closeEvent(QCloseEvent* event) {
  if (!running_) {
    event->accept();
    return;
  }
  // A window closed while units are programmed stops them first, each reported, as Stop does.
  event->ignore();
  // A stop already asked for is not confirmed twice. Answering No keeps both the window and the
  // run.
  if (!stop_.is_raised() && !confirm_stop_()) return;
  close_when_done_ = true;
  stop_.raise();
  updateButtons();
}

}  // namespace vexa::gui
