#include "app/qt/main_dialog.h"

#include <QApplication>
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
#include "app/dialog_template.h"
#include "app/qt/about_dialog.h"
#include "app/qt/app_icon.h"
#include "app/qt/control_factory.h"
#include "app/qt/control_fit.h"
#include "app/qt/control_text.h"
#include "app/qt/dialog_status_bar.h"
#include "app/qt/image_file_picker.h"
#include "app/qt/ip_address_edit.h"
#include "app/qt/qt_command_runner.h"
#include "app/qt/qt_display.h"
#include "app/qt/qt_text.h"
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
      diagnostics_(std::make_shared<DiagnosticLog>(std::move(diagnostics))) {
  runner_ = std::make_unique<QtCommandRunner>(
      *this, [this] { reject(); }, [this](QPoint global) { openRunningMenu(global); },
      [this] { onCommandFinished(); });
  const DialogTemplate& layout = mainDialogTemplate();
  setFont(dialogFont());
  setWindowTitle(toQString(layout.caption));
  setFixedSize(units_.size(layout.width, layout.height));
  createControls();
  OnInitDialog();
  fitControls();

  pick_file_ = [this] { return pickImageFile(this); };
  confirm_stop_ = [this](const QString& question) { return askYesNo(question); };
  call_attention_ = [this] { QApplication::alert(this); };
  confirm_recover_ = [this](const QString& question) { return askYesNo(question); };
  connectButtons();
}

MainDialog::~MainDialog() {
  // A running command may be waiting for this thread; let it go on without the widgets, ask it
  // to stop, and wait for it before anything it uses is destroyed.
  if (display_) display_->detach();
  if (runner_) runner_->request_stop();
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
  OperatorQuestions& questions = *this;
  controller_ = std::make_unique<MainDialogController>(*display_, *runner_, questions,
                                                       DiagnosticLog::sink(diagnostics_));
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
  // Their names too, for the screen readers that read names alone; the text stays as it is.
  control(control::browse_channel)
      ->setAccessibleName(QStringLiteral("Browse (bin file) for CHANNELS FW"));
  control(control::browse_main)->setAccessibleName(QStringLiteral("Browse (bin file) for MAIN FW"));
  // Each status label is named after its board and labels its bar, so "DONE!" is tied to a board.
  for (std::size_t board = 0; board < board_count; ++board) {
    labels_[board]->setAccessibleName(boardStatusName(static_cast<unsigned>(board), {}));
    labels_[board]->setBuddy(bars_[board]);
  }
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
  if (!error) controller_->scan_for_images(directory);
}

void MainDialog::connectButtons() {
  const auto on_click = [this](int id, std::function<void()> handler) {
    connect(qobject_cast<QPushButton*>(control(id)), &QPushButton::clicked, this,
            std::move(handler));
  };
  on_click(control::connect_button, [this] { controller_->connect_clicked(); });
  on_click(control::reset_ip_button, [this] { controller_->reset_ip_clicked(); });
  on_click(control::browse_main, [this] { controller_->browse_clicked(ImageKind::main); });
  on_click(control::program_button, [this] { controller_->program_clicked(); });
  on_click(control::browse_channel, [this] { controller_->browse_clicked(ImageKind::channel); });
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

void MainDialog::setStopConfirmation(std::function<bool(const QString&)> confirm) {
  confirm_stop_ = std::move(confirm);
}

void MainDialog::setFilePicker(FilePicker picker) {
  pick_file_ = std::move(picker);
}

void MainDialog::setProgramSettings(const commands::ProgramSettings& settings) {
  controller_->set_program_settings(settings);
}

void MainDialog::setResetIpSettings(const commands::ResetIpSettings& settings) {
  controller_->set_reset_ip_settings(settings);
}

void MainDialog::setRecoverSettings(const commands::RecoverSettings& settings,
                                    std::chrono::milliseconds wait) {
  controller_->set_recover_settings(settings, wait);
}

void MainDialog::setRecoverConfirmation(std::function<bool(const QString&)> confirm) {
  confirm_recover_ = std::move(confirm);
}

void MainDialog::done(int result) {
  switch (controller_->close_requested()) {
    case CloseAnswer::close:
      QDialog::done(result);
      return;
    case CloseAnswer::stay_open:
      return;
    case CloseAnswer::close_later:
      // Never wait for the worker here: it may itself be waiting for this thread. The dialog
      // closes when the command has returned (onCommandFinished).
      display_->suppressMessageBoxes();
      dismissMessageBoxes();
      controller_->stop_for_close();
      return;
  }
}

void MainDialog::onCommandFinished() {
  if (controller_->command_finished()) {
    QDialog::done(QDialog::Rejected);
    return;
  }
  // A run that ended while the operator was in another window: the task bar says so.
  if (!isActiveWindow()) call_attention_();
  controller_->offer_recovery();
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

// While a command runs the window takes no input, but its context menu offers to stop the command.
void MainDialog::openRunningMenu(QPoint global) {
  if (!runner_->running()) return;
  QMenu menu(this);
  const QAction* stop = menu.addAction(toQString(texts::stop_menu_item));
  if (menu.exec(global) == stop) controller_->stop_clicked();
}

void MainDialog::openAboutBox() {
  AboutDialog about(this, diagnostics_->file());
  about.exec();
}

void MainDialog::recoverMainBoard() {
  controller_->recover_clicked();
}

bool MainDialog::askYesNo(const QString& question) {
  return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::filesystem::path> MainDialog::pick_image_file() {
  return pick_file_();
}

bool MainDialog::confirm_recover(const std::string& question) {
  return confirm_recover_(toQString(question));
}

bool MainDialog::confirm_stop(const std::string& question) {
  return confirm_stop_(toQString(question));
}

}  // namespace vexa::gui
