#pragma once
// What the main dialog does when a button is pressed, with no toolkit in it: each handler reads
// the fields into a typed request on the user-interface thread, then runs its command on the
// front end's worker with a copy of that request, and the command's events reach the controls
// through the display operations. The dialogs (Qt on Linux, the Windows API on Windows) draw
// the controls, forward the clicks here and carry out what close_requested() answers.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "app/command_runner.h"
#include "app/display_operations.h"
#include "app/operator_questions.h"
#include "commands/device_connection.h"
#include "commands/image_selection.h"
#include "commands/program_command.h"
#include "commands/recover_command.h"
#include "commands/reset_ip_command.h"
#include "link/command_link.h"
#include "netboot/boot_loader_census.h"
#include "platform/log_sink.h"

namespace vexa {

// What becomes of a request to close the dialog (Escape, the close box, Enter outside a
// button).
enum class CloseAnswer {
  close,       // nothing runs: close now
  stay_open,   // a command runs and the operator chose to let it go on, or is being asked
  close_later  // the operator chose to stop the running command: the front end silences the
               // command's boxes, calls stop_for_close(), and closes once command_finished()
               // says so
};

// The question asked when the dialog is closed while a command runs.
inline constexpr std::string_view stop_question =
    "A command is still running.\nStop it and close the program?";
// The question asked when Connect found no device but heard this board's boot loader asking.
std::string recovery_offer_question(const netboot::AskingBootLoader& heard,
                                    const std::filesystem::path& main_image);

// The question asked before Stop ends the running command; the program stays open.
inline constexpr std::string_view stop_command_question =
    "Stop the running command?\nBoards it has not finished are left as a failed run leaves them.";

class MainDialogController {
 public:
  // `display`, `runner` and `questions` must outlive the controller; `log` receives the
  // diagnostic lines of the link, the commands and the handlers.
  MainDialogController(DisplayOperations& display, CommandRunner& runner,
                       OperatorQuestions& questions, LogSink log);

  // The images lying in `directory` (the folder the program was started in) are ready to use
  // without Browse.
  void scan_for_images(const std::filesystem::path& directory);

  void connect_clicked();
  void reset_ip_clicked();
  void browse_clicked(ImageKind kind);
  void program_clicked();
  // Recover Main Board: asks for confirmation, then serves the MAIN FW image to the main board
  // named by the MAC field, as the main board's part of Program.
  void recover_clicked();

  // After each command, on the user-interface thread: when Connect found no device but heard the
  // boot loader of the MAC field's MAC asking, asks whether to recover that board now, and runs
  // Recover Main Board on yes.
  void offer_recovery();

  // Stop, from the context menu while a command runs: asks, then raises the stop request; the
  // command ends at its next check, as a failed run ends, and the dialog stays open.
  void stop_clicked();

  CloseAnswer close_requested();
  // Raises the stop request after close_requested() answered close_later.
  void stop_for_close() { runner_.request_stop(); }
  // Called once a command has returned; true when the dialog is to close now.
  bool command_finished() const { return closing_; }

  // The firmware images that Program writes: set by the start-up scan and the Browse buttons
  // only. The MAIN FW and CHANNELS FW fields show them.
  const commands::ImagePaths& image_paths() const { return image_paths_; }
  link::CommandLink& command_link() { return link_; }
  commands::DeviceConnection& device_connection() { return connection_; }

  // The settings the commands run with: the boot server's ports, the clock that takes the
  // pauses, where Reset IP finds its addresses, how long Recover waits for the boot loader.
  // Tests move the ports and the clock; a run takes the settings that hold when it starts. Each
  // starts with the controller's log as its own.
  void set_program_settings(const commands::ProgramSettings& settings);
  void set_reset_ip_settings(const commands::ResetIpSettings& settings);
  void set_recover_settings(const commands::RecoverSettings& settings,
                            std::chrono::milliseconds wait = commands::default_recover_wait);

 private:
  Ipv4Address field_address(int control_id);
  MacAddress field_mac();
  // Recover Main Board, once confirmed, for this board at this address.
  void start_recover(const MacAddress& mac, Ipv4Address device);

  DisplayOperations& display_;
  CommandRunner& runner_;
  OperatorQuestions& questions_;
  link::CommandLink link_;
  commands::DeviceConnection connection_;
  commands::ImagePaths image_paths_;
  commands::ProgramSettings program_settings_;
  commands::ResetIpSettings reset_ip_settings_;
  commands::RecoverSettings recover_settings_;
  std::chrono::milliseconds recover_wait_ = commands::default_recover_wait;
  bool asking_to_stop_ = false;
  bool closing_ = false;
  // Set by Connect's command on the worker, taken by offer_recovery().
  std::mutex offer_mutex_;
  std::optional<netboot::AskingBootLoader> recovery_offer_;
};

}  // namespace vexa
