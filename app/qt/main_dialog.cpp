#include "app/qt/main_dialog.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "app/connect_controls.h"
#include "app/control_ids.h"
#include "app/dialog_events.h"
#include "app/qt/about_dialog.h"
#include "app/qt/app_icon.h"
#include "app/qt/command_runner.h"
#include "app/qt/control_factory.h"
#include "app/qt/control_fit.h"
#include "app/qt/control_text.h"
#include "app/qt/dialog_status_bar.h"
#include "app/qt/dialog_template.h"
#include "app/qt/image_file_picker.h"
#include "app/qt/ip_address_edit.h"
#include "app/qt/qt_display.h"
#include "app/qt/qt_text.h"
#include "commands/mac_check.h"
#include "commands/reset_ip_command.h"
#include "commands/run_reason.h"
#include "commands/update_device.h"
#include "display/dialog_texts.h"

namespace vexa::gui {

namespace {

// The window id the status bar has among the dialog's children.
constexpr int status_bar_id = 59393;

// Flat bars in the theme's colours: the trough a field's background, the chunk the selection
// colour, so they read in light and dark themes alike.
constexpr char progress_style[] =
    "QProgressBar { background-color: palette(base); border: 1px solid palette(mid); }"
    "QProgressBar::chunk { background-color: palette(highlight); }";

// What a board's status label may come to show: its boxes are made wide enough for the widest.
QStringList boardStatuses() {
  return {QStringLiteral("NOT FOUND"),   QStringLiteral("Updating..."), QStringLiteral("DONE!"),
          QStringLiteral("BRD_TIMEOUT"), QStringLiteral("ERR_DNLD103"), QStringLiteral("ERR_PGM02"),
          QStringLiteral("ERROR")};
}

// Each input and its label, for assistive technology: the field is known by the label's text.
struct FieldName {
  int id;
  std::string_view label;
};
constexpr std::array<FieldName, 5> field_names{{
    {control::mac_field, "MAC Address"},
    {control::local_ip_field, "Local IP Address"},
    {control::device_ip_field, "Device IP Address"},
    {control::channels_fw_field, "CHANNELS FW"},
    {control::main_fw_field, "MAIN FW"},
}};

// The two Browse buttons read alike; their descriptions tell them apart.
constexpr std::array<FieldName, 2> browse_descriptions{{
    {control::browse_channel, "Picks the channel image"},
    {control::browse_main, "Picks the main image"},
}};

// The fields always hold four numbers; a text that is no address is handed on as 0.0.0.0, as
// the Program command itself does.
Ipv4Address addressOf(const std::string& text) {
  return Ipv4Address::parse(text).value_or(Ipv4Address::any());
}

// The box tells the operator; the log keeps every failed check for whoever reads it later. (The
// checks' fixes are worded for the command line, so they stay out.)
void logPreflightFailure(const std::vector<commands::Check>& checks, const LogSink& log) {
  if (!log) return;
  for (const commands::Check& check : checks) {
    if (check.verdict != commands::Verdict::fail) continue;
    log("pre-flight: " + check.name + ": " + check.detail + "\n");
  }
}

// The boxes stay as they always were; the log says what was seen behind them (which MAC asked,
// where the command link fell silent, a main board left in its boot loader).
void logRunReasons(const commands::UpdateReport& report, const MacAddress& mac,
                   const LogSink& log) {
  if (!log) return;
  for (const std::string& reason : commands::update_reasons(report, mac))
    log("reason: " + reason + "\n");
}

void logRecoverReasons(const commands::RecoverReport& report, const MacAddress& mac,
                       std::chrono::milliseconds wait, const LogSink& log) {
  if (!log) return;
  for (const std::string& reason : commands::recover_reasons(report, mac, wait))
    log("reason: " + reason + "\n");
}

// What Recover Main Board will do, for the operator to confirm: the board is named by the MAC
// as typed, the image by its path.
QString recoverQuestion(const QString& mac, const std::filesystem::path& image,
                        std::chrono::milliseconds wait) {
  const QString shown = image.empty() ? QStringLiteral("(no MAIN FW image chosen)")
                                      : QString::fromStdString(image.string());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait).count();
  return QStringLiteral(
             "Recover the main board with MAC %1?\n\n"
             "Use this when an update was cut short and the main board stays in its boot "
             "loader. A boot trigger is sent, then the main board's boot loader is awaited for "
             "up to %2 seconds and served this image:\n%3\n\n"
             "The channel boards are not touched.")
      .arg(mac, QString::number(seconds), shown);
}

constexpr char stop_question[] = "A command is still running.\nStop it and close the program?";

// A title bar with the system menu, minimise and close; no maximise, no sizing.
constexpr Qt::WindowFlags window_flags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

}  // namespace

MainDialog::MainDialog(QWidget* parent)
    : MainDialog(DiagnosticSettings{DiagnosticSettings::defaultFile()}, parent) {}

MainDialog::MainDialog(DiagnosticSettings diagnostics, QWidget* parent)
    : QDialog(parent, window_flags),
      icon_(applicationIcon()),
      units_(dialogFont()),
      diagnostics_(std::make_shared<DiagnosticLog>(std::move(diagnostics))),
      link_(DiagnosticLog::sink(diagnostics_)),
      connection_(link_) {
  const DialogTemplate& layout = mainDialogTemplate();
  setFont(dialogFont());
  setWindowTitle(toQString(layout.caption));
  setFixedSize(units_.size(layout.width, layout.height));
  createControls();
  OnInitDialog();
  fitControls();

  program_settings_.log = DiagnosticLog::sink(diagnostics_);
  reset_ip_settings_.log = DiagnosticLog::sink(diagnostics_);
  recover_settings_.log = DiagnosticLog::sink(diagnostics_);
  pick_file_ = [this] { return pickImageFile(this); };
  confirm_stop_ = [this] {
    return QMessageBox::question(this, windowTitle(), QString::fromLatin1(stop_question),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  confirm_recover_ = [this](const QString& question) {
    return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  runner_ = std::make_unique<CommandRunner>(
      *this, [this] { reject(); }, [this] { onCommandFinished(); });
  connectButtons();
}

MainDialog::~MainDialog() {
  // A running command may be waiting for this thread; let it go on without the widgets, ask it
  // to stop, and wait for it before anything it uses is destroyed.
  if (display_) display_->detach();
  if (runner_) runner_->requestStop();
  runner_.reset();
}

QWidget* MainDialog::control(int id) const {
  const auto found = controls_by_id_.find(id);
  return found == controls_by_id_.end() ? nullptr : found->second;
}

// The display is made as soon as the widgets it writes to exist, so that the start-up scan can
// fill the firmware fields through it before the dialog is first shown.
void MainDialog::createDisplay() {
  display_ = std::make_unique<QtDisplay>(
      DisplayWidgets{[this](int id) { return control(id); }, bars_, labels_, status_bar_, this});
}

DisplayOperations& MainDialog::display() {
  return *display_;
}

void MainDialog::createControls() {
  int index = 0;
  for (const ControlTemplate& entry : mainDialogTemplate().controls) {
    QWidget* widget = createControl(entry, index++, *this, units_, icon_);
    controls_.push_back(widget);
    if (entry.id != no_control_id) controls_by_id_.emplace(entry.id, widget);
  }
}

// Qt builds the controls together with the dialog object, so the initialisation follows right
// after them, before the dialog is first shown.
void MainDialog::OnInitDialog() {
  // The About and Recover Main Board items live in the context menu, About also on F1 (see
  // contextMenuEvent, keyPressEvent): window managers do not let a program extend the window
  // menu.
  setWindowIcon(icon_);
  createStatusBar();
  setControlText(*control(control::device_ip_field), toQString(texts::default_device_ip));
  setControlText(*control(control::local_ip_field), toQString(texts::default_local_ip));
  setControlText(*control(control::mac_field), toQString(texts::default_mac));
  initBoardRows();
  nameControls();
  // The paths Program uses are chosen by the scan and the Browse buttons only; the fields show
  // them, to read and copy, and take no typing.
  for (const int id : {control::main_fw_field, control::channels_fw_field})
    qobject_cast<QLineEdit*>(control(id))->setReadOnly(true);
  createDisplay();
  runStartupScan();
  control(control::mac_field)->setFocus();
}

// Boxes whose text is wider in the desktop's font than the template allowed for grow into the
// free space beside them. The Connect button may come to show its other captions.
void MainDialog::fitControls() {
  QStringList captions;
  for (const ConnectOutcome outcome :
       {ConnectOutcome::connected, ConnectOutcome::no_device, ConnectOutcome::disconnected}) {
    captions << toQString(controls_after(outcome).connect_caption);
  }
  control(control::connect_button)->setProperty(shown_texts_property, captions);
  for (QLabel* label : labels_)
    label->setProperty(shown_texts_property, boardStatuses());
  growToTexts(controls_, units_.x(1));
}

// Each field and bar takes the text of the label beside it as its name, and the label points at
// it (Qt reports a label's buddy as the control it labels).
void MainDialog::nameControls() {
  const auto labelled = [this](const QString& text) -> QLabel* {
    for (QWidget* widget : controls_) {
      auto* label = qobject_cast<QLabel*>(widget);
      if (label != nullptr && label->text() == text) return label;
    }
    return nullptr;
  };
  const auto name = [&](QWidget* field, const QString& text) {
    if (auto* address = qobject_cast<IpAddressEdit*>(field)) {
      address->setAccessibleFieldName(text);
    } else {
      field->setAccessibleName(text);
    }
    if (QLabel* label = labelled(text)) label->setBuddy(field);
  };
  for (const FieldName& field : field_names)
    name(control(field.id), toQString(field.label));
  for (std::size_t board = 0; board < board_count; ++board)
    name(bars_[board], toQString(board_rows[board].caption));
  for (const FieldName& button : browse_descriptions)
    control(button.id)->setAccessibleDescription(toQString(button.label));
}

void MainDialog::createStatusBar() {
  status_bar_ = new DialogStatusBar(this);
  status_bar_->setProperty(control_id_property, status_bar_id);
  status_bar_->placeAtBottom();
  controls_by_id_.emplace(status_bar_id, status_bar_);
  status_bar_->setPaneText(0, toQString(texts::pane_not_connected));
  status_bar_->setPaneText(1, toQString(texts::pane_time_unknown));
}

void MainDialog::initBoardRows() {
  for (std::size_t board = 0; board < board_count; ++board) {
    bars_[board] = qobject_cast<QProgressBar*>(control(board_rows[board].progress_bar));
    labels_[board] = qobject_cast<QLabel*>(control(board_rows[board].status_label));
  }
  for (std::size_t board = 0; board < board_count; ++board) {
    bars_[board]->setRange(0, 100);
    bars_[board]->setValue(0);
    bars_[board]->setStyleSheet(QString::fromLatin1(progress_style));
    labels_[board]->clear();
  }
}

// Images lying in the directory the program was started in are ready to use without Browse. A
// working directory that no longer exists holds none.
void MainDialog::runStartupScan() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  DialogEvents events(*display_);
  if (!error) commands::startup_scan(directory, image_paths_, events);
}

void MainDialog::connectButtons() {
  const auto on_click = [this](int id, void (MainDialog::*handler)()) {
    connect(qobject_cast<QPushButton*>(control(id)), &QPushButton::clicked, this, handler);
  };
  on_click(control::connect_button, &MainDialog::onConnectClicked);
  on_click(control::reset_ip_button, &MainDialog::onResetIpClicked);
  on_click(control::browse_main, &MainDialog::onBrowseMainClicked);
  on_click(control::program_button, &MainDialog::onProgramClicked);
  on_click(control::browse_channel, &MainDialog::onBrowseChannelClicked);
}

bool MainDialog::runCommand(Command command) {
  return runner_->start(
      [this, command = std::move(command)](const StopRequest& stop) { command(*display_, stop); });
}

bool MainDialog::commandRunning() const {
  return runner_->running();
}

bool MainDialog::stopRequested() const {
  return runner_->stopRequested();
}

void MainDialog::setMessagePresenter(MessagePresenter presenter) {
  display_->setMessagePresenter(std::move(presenter));
}

void MainDialog::setStopConfirmation(std::function<bool()> confirm) {
  confirm_stop_ = std::move(confirm);
}

void MainDialog::setFilePicker(FilePicker picker) {
  pick_file_ = std::move(picker);
}

void MainDialog::setProgramSettings(const commands::ProgramSettings& settings) {
  program_settings_ = settings;
}

void MainDialog::setResetIpSettings(const commands::ResetIpSettings& settings) {
  reset_ip_settings_ = settings;
}

void MainDialog::setRecoverSettings(const commands::RecoverSettings& settings,
                                    std::chrono::milliseconds wait) {
  recover_settings_ = settings;
  recover_wait_ = wait;
}

void MainDialog::setRecoverConfirmation(std::function<bool(const QString&)> confirm) {
  confirm_recover_ = std::move(confirm);
}

void MainDialog::done(int result) {
  if (!commandRunning()) {
    QDialog::done(result);
    return;
  }
  if (closing_ || asking_to_stop_) return;
  asking_to_stop_ = true;
  const bool stop = confirm_stop_();
  asking_to_stop_ = false;
  if (!stop) return;
  if (!commandRunning()) {  // it ended while the question was up
    QDialog::done(result);
    return;
  }
  // Never wait for the worker here: it may itself be waiting for this thread. The dialog
  // closes when the command has returned (onCommandFinished).
  closing_ = true;
  display_->suppressMessageBoxes();
  dismissMessageBoxes();
  runner_->requestStop();
}

void MainDialog::onCommandFinished() {
  if (closing_) QDialog::done(QDialog::Rejected);
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // No button is a default button: Enter clicks the button that has the focus and, anywhere
      // else, ends the dialog.
      if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        button->click();
      } else {
        accept();
      }
      return;
    case Qt::Key_Escape:
      reject();
      return;
    case Qt::Key_F1:
      openAboutBox();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void MainDialog::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  const QAction* about = menu.addAction(toQString(texts::about_menu_item));
  const QAction* recover = menu.addAction(toQString(texts::recover_menu_item));
  const QAction* chosen = menu.exec(event->globalPos());
  if (chosen == about) openAboutBox();
  if (chosen == recover) recoverMainBoard();
}

void MainDialog::openAboutBox() {
  AboutDialog about(this, diagnostics_->file());
  about.exec();
}

// The handlers read the fields here, on the user-interface thread, when the button is clicked;
// the command runs on the worker with what they held. Nothing can change them meanwhile, as the
// window takes no input until the command ends.
void MainDialog::onConnectClicked() {
  runCommand([this, device = addressOf(read_ip_field(*display_, control::device_ip_field))](
                 DisplayOperations& display, const StopRequest&) {
    DialogEvents events(display);
    connection_.toggle(device, events);
  });
}

// Needs no connection and leaves the command link alone, so an open link stays usable.
void MainDialog::onResetIpClicked() {
  runCommand([mac = commands::scan_mac_text(display_->control_text(control::mac_field)),
              settings = reset_ip_settings_](DisplayOperations& display, const StopRequest&) {
    DialogEvents events(display);
    commands::run_reset_ip(mac, events, settings);
  });
}

void MainDialog::onBrowseMainClicked() {
  browseFor(ImageKind::main);
}

// The run uses the link that Connect opened. It gets its own copy of the request and the
// settings, so the worker never reads what this thread owns.
//
// Before anything reaches the device, the pre-flight finds what would make the main board fail
// (no main image, a local address this host does not hold, boot ports it cannot bind, a firewall
// that certainly drops the boot); then the run ends with the box the boot server would have
// shown, and the channel boards keep the firmware they have. Otherwise the boot ports it bound
// stay this run's.
void MainDialog::onProgramClicked() {
  commands::ProgramRequest request;
  request.mac = commands::scan_mac_text(display_->control_text(control::mac_field));
  request.device = addressOf(read_ip_field(*display_, control::device_ip_field));
  request.local = addressOf(read_ip_field(*display_, control::local_ip_field));
  request.main_image = image_paths_.main;
  request.channel_image = image_paths_.channel;
  commands::UpdateSettings settings;
  settings.program = program_settings_;
  settings.connect = false;  // the link Connect opened
  settings.preflight_checked =
      [log = program_settings_.log](const std::vector<commands::Check>& checks) {
        logPreflightFailure(checks, log);
      };
  runCommand([this, request = std::move(request), settings = std::move(settings)](
                 DisplayOperations& display, const StopRequest& stop) {
    DialogEvents events(display);
    const commands::UpdateReport report =
        commands::update_device(request, events, link_, settings, &stop);
    // The log names exactly what the boards were sent, whatever became of the files since.
    if (report.stage == commands::UpdateStage::programmed && settings.program.log) {
      settings.program.log("main image sent: " + describe(report.program.main_image) + "\n");
      settings.program.log("channel image sent: " + describe(report.program.channel_image) + "\n");
    }
    logRunReasons(report, request.mac, settings.program.log);
  });
}

// A main board left in its boot loader by a cut-short update has no application to answer the
// command link, so Recover needs no connection and leaves the link alone; only the MAIN row
// moves. The fields are read here, when the operator has confirmed.
void MainDialog::recoverMainBoard() {
  if (commandRunning()) return;
  const QString mac_text = toQString(display_->control_text(control::mac_field));
  if (!confirm_recover_(recoverQuestion(mac_text, image_paths_.main, recover_wait_))) return;
  commands::RecoverRequest request;
  request.mac = commands::scan_mac_text(display_->control_text(control::mac_field));
  request.device = addressOf(read_ip_field(*display_, control::device_ip_field));
  request.local = addressOf(read_ip_field(*display_, control::local_ip_field));
  request.main_image = image_paths_.main;
  request.wait = recover_wait_;
  commands::RecoverSettings settings = recover_settings_;
  settings.preflight_checked =
      [log = recover_settings_.log](const std::vector<commands::Check>& checks) {
        logPreflightFailure(checks, log);
      };
  runCommand([request = std::move(request), settings = std::move(settings)](
                 DisplayOperations& display, const StopRequest& stop) {
    DialogEvents events(display);
    const commands::RecoverReport report = commands::run_recover(request, events, settings, &stop);
    if (report.stage == commands::RecoverStage::served && settings.log) {
      settings.log("main image sent: " + describe(report.main_image) + "\n");
    }
    logRecoverReasons(report, request.mac, request.wait, settings.log);
  });
}

void MainDialog::onBrowseChannelClicked() {
  browseFor(ImageKind::channel);
}

// On this thread rather than the command runner's: picking and measuring a file is quick, and
// the file dialog must run here anyway. The display acts at once here, its boxes going through
// the dialog's message presenter like every command's.
void MainDialog::browseFor(ImageKind kind) {
  DialogEvents events(*display_);
  commands::choose_image(kind, pick_file_(), image_paths_, events);
}

}  // namespace vexa::gui
