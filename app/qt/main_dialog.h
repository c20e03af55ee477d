#pragma once
// The main dialog, "VEXA Firmware Update Utility v2.0": the address fields, the command
// buttons, the two firmware path fields, five board rows and the two-pane status bar. Commands
// run on a worker thread and reach the controls through display().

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

#include "app/display_operations.h"
#include "app/qt/diagnostic_log.h"
#include "app/qt/dialog_units.h"
#include "app/qt/message_presenter.h"
#include "commands/device_connection.h"
#include "commands/image_selection.h"
#include "commands/program_command.h"
#include "commands/recover_command.h"
#include "commands/reset_ip_command.h"
#include "link/command_link.h"
#include "platform/stop_request.h"

class QLabel;
class QProgressBar;

namespace vexa::gui {

class CommandRunner;
class DialogStatusBar;
class QtDisplay;

class MainDialog final : public QDialog {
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
  const commands::ImagePaths& imagePaths() const { return image_paths_; }
  link::CommandLink& commandLink() { return link_; }
  // Where the diagnostic lines go; empty when they are kept nowhere. The About box names it.
  const std::filesystem::path& diagnosticLogFile() const { return diagnostics_->file(); }
  commands::DeviceConnection& deviceConnection() { return connection_; }

  // Runs a command on the worker thread; false while another one runs.
  bool runCommand(Command command);
  bool commandRunning() const;
  bool stopRequested() const;

  // Test seams: who shows the commands' message boxes, and who answers whether a running
  // command may be stopped for closing.
  void setMessagePresenter(MessagePresenter presenter);
  void setStopConfirmation(std::function<bool()> confirm);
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
  void onCommandFinished();
  bool askToStopCommand();

  void onConnectClicked();
  void onResetIpClicked();
  void onBrowseMainClicked();
  void onProgramClicked();
  void onBrowseChannelClicked();
  void browseFor(ImageKind kind);

  QIcon icon_;
  DialogUnits units_;
  std::vector<QWidget*> controls_;
  std::unordered_map<int, QWidget*> controls_by_id_;
  DialogStatusBar* status_bar_ = nullptr;
  std::array<QProgressBar*, board_count> bars_{};
  std::array<QLabel*, board_count> labels_{};

  // Shared with every sink handed to the protocol code, so a sink can never outlive it.
  std::shared_ptr<DiagnosticLog> diagnostics_;
  link::CommandLink link_;
  commands::DeviceConnection connection_;
  std::unique_ptr<QtDisplay> display_;
  commands::ImagePaths image_paths_;
  commands::ProgramSettings program_settings_;
  commands::ResetIpSettings reset_ip_settings_;
  commands::RecoverSettings recover_settings_;
  std::chrono::milliseconds recover_wait_ = commands::default_recover_wait;
  std::function<bool(const QString&)> confirm_recover_;
  FilePicker pick_file_;
  std::function<bool()> confirm_stop_;
  bool asking_to_stop_ = false;
  bool closing_ = false;
  std::unique_ptr<CommandRunner> runner_;
};

}  // namespace vexa::gui
