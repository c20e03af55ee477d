#pragma once
// The main dialog, "VEXA Firmware Update Utility v2.0": the address fields, the command
// buttons, the two firmware path fields, five board rows and the two-pane status bar. What the
// buttons do is the controller's (app/main_dialog_controller.h); this class draws the controls,
// forwards the clicks, and answers the controller's questions with Qt's boxes. Commands run on
// a worker thread and reach the controls through display().

#include <QDialog>
#include <QIcon>
#include <QString>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/diagnostic_log.h"
#include "app/display_operations.h"
#include "app/main_dialog_controller.h"
#include "app/operator_questions.h"
#include "app/qt/dialog_units.h"
#include "app/qt/message_presenter.h"
#include "platform/stop_request.h"

class QLabel;
class QProgressBar;

namespace vexa::gui {

class QtCommandRunner;
class DialogStatusBar;
class QtDisplay;

class MainDialog final : public QDialog, private OperatorQuestions {
  Q_OBJECT

 public:
  using Command = std::function<void(DisplayOperations& display, const StopRequest& stop)>;
  // Asks the operator for a firmware image file; nothing when cancelled.
  using FilePicker = std::function<std::optional<std::filesystem::path>()>;

  // Keeps its diagnostic lines in the default log file (see DiagnosticSettings).
  explicit MainDialog(QWidget* parent = nullptr);
  explicit MainDialog(DiagnosticSettings diagnostics, QWidget* parent = nullptr);
  ~MainDialog() override;

  // A control by its numeric id (1000..1053, and the status bar's 59393), or nullptr.
  QWidget* control(int id) const;
  // Every control in template order, those without an id included.
  const std::vector<QWidget*>& controls() const { return controls_; }
  DialogStatusBar& statusBar() const { return *status_bar_; }
  const DialogUnits& dialogUnits() const { return units_; }

  DisplayOperations& display();
  // The firmware images that Program writes: filled by the start-up scan and the Browse buttons
  // only. The MAIN FW and CHANNELS FW fields show them and take no typing.
  const commands::ImagePaths& imagePaths() const { return controller_->image_paths(); }
  link::CommandLink& commandLink() { return controller_->command_link(); }
  // Where the diagnostic lines go; empty when they are kept nowhere. The About box names it.
  const std::filesystem::path& diagnosticLogFile() const { return diagnostics_->file(); }
  commands::DeviceConnection& deviceConnection() { return controller_->device_connection(); }

  // Runs a command on the worker thread; false while another one runs.
  bool runCommand(Command command);
  bool commandRunning() const;
  bool stopRequested() const;

  // Test seams: who shows the commands' message boxes, and who answers whether a running
  // command may be stopped for closing.
  void setMessagePresenter(MessagePresenter presenter);
  // Test seam: what marks the window for attention when a command ends while it is in the
  // background (QApplication::alert).
  void setAttentionCall(std::function<void()> call) { call_attention_ = std::move(call); }
  // Answers the stop questions (closing while a command runs, Stop), given the question asked.
  void setStopConfirmation(std::function<bool(const QString& question)> confirm);
  // Test seam: who answers the Browse buttons in place of the file-open dialog.
  void setFilePicker(FilePicker picker);
  // Test seam: the settings the Program button runs with (the boot server's ports, its log, the
  // clock that takes the pauses). A run takes the settings that hold when it starts; its
  // pre-flight checks the same ports.
  void setProgramSettings(const commands::ProgramSettings& settings);
  // Test seam: the settings Reset IP Address runs with (where it finds the addresses it sends
  // from, in place of the host's interfaces; the port; its log).
  void setResetIpSettings(const commands::ResetIpSettings& settings);

  // Test seam: the settings Recover Main Board runs with, and how long it waits for the boot
  // loader's first request.
  void setRecoverSettings(const commands::RecoverSettings& settings,
                          std::chrono::milliseconds wait = commands::default_recover_wait);
  // Test seam: who answers the confirmation Recover Main Board asks, given its text.
  void setRecoverConfirmation(std::function<bool(const QString&)> confirm);

  // The system menu's Recover Main Board item: asks for confirmation, then serves the MAIN FW
  // image to the main board named by the MAC field, as the main board's part of Program.
  void recoverMainBoard();

  // Every way of closing ends here (Escape, Enter outside a push button, the close box).
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void createControls();
  void OnInitDialog();
  void createStatusBar();
  void initBoardRows();
  void nameControls();
  void fitControls();
  void createDisplay();
  void runStartupScan();
  void connectButtons();
  void openAboutBox();
  void openRunningMenu(QPoint global);
  void onCommandFinished();
  bool askYesNo(const QString& question);

  // What the controller asks the operator, answered through the seams below.
  std::optional<std::filesystem::path> pick_image_file() override;
  bool confirm_recover(const std::string& question) override;
  bool confirm_stop(const std::string& question) override;

  QIcon icon_;
  DialogUnits units_;
  std::vector<QWidget*> controls_;
  std::unordered_map<int, QWidget*> controls_by_id_;
  DialogStatusBar* status_bar_ = nullptr;
  std::array<QProgressBar*, board_count> bars_{};
  std::array<QLabel*, board_count> labels_{};

  // Shared with every sink handed to the protocol code, so a sink can never outlive it.
  std::shared_ptr<DiagnosticLog> diagnostics_;
  std::function<bool(const QString&)> confirm_recover_;
  FilePicker pick_file_;
  std::function<bool(const QString&)> confirm_stop_;
  std::function<void()> call_attention_;
  // Made before the controls and let go of first (see the destructor): its worker is joined
  // before the controller and the display that a running command uses go away.
  std::unique_ptr<QtCommandRunner> runner_;
  std::unique_ptr<QtDisplay> display_;
  std::unique_ptr<MainDialogController> controller_;
};

}  // namespace vexa::gui
