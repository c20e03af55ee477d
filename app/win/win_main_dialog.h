#pragma once
// The Windows dialog "VEXA Firmware Update Utility v2.0": the controls of dialog resource 102,
// their state when it opens, the status bar, the system menu's About and Recover items, and the
// buttons forwarded to the toolkit-free controller. It is a modeless dialog run by the program's
// own message loop, which gives every message to take_message() first: that is where the dialog
// keys are handled and where input is held back while a command runs.

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/diagnostic_log.h"
#include "app/main_dialog_controller.h"
#include "app/operator_questions.h"
#include "app/ui_call_queue.h"
#include "app/win/win_command_runner.h"
#include "app/win/win_display.h"

namespace vexa::win {

inline constexpr UINT run_pending_message = WM_APP + 1;
// The window id of the status bar among the dialog's children.
inline constexpr int status_bar_id = 59393;

class MainDialog final : public OperatorQuestions {
 public:
  MainDialog(HINSTANCE instance, DiagnosticSettings diagnostics);
  ~MainDialog() override;
  MainDialog(const MainDialog&) = delete;
  MainDialog& operator=(const MainDialog&) = delete;

  // Makes and shows the window; false when it could not be made.
  bool create();
  // True when the message was handled here and must not be dispatched.
  bool take_message(MSG& message);

  std::optional<std::filesystem::path> pick_image_file() override;
  bool confirm_recover(const std::string& question) override;
  bool confirm_stop(const std::string& question) override;

 private:
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  INT_PTR handle(UINT message, WPARAM w, LPARAM l);
  void on_init(HWND window);
  void create_status_bar();
  void init_board_rows();
  void on_command(int id);
  bool on_system_command(WPARAM command);
  void paint_minimised();
  void request_close();
  void on_command_done();
  void running_changed();
  bool hold_input(const MSG& message);
  void open_running_menu(POINT screen);
  POINT focus_point() const;
  void dismiss_message_boxes();
  bool ask_yes_no(const std::string& question);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HWND status_bar_ = nullptr;
  HICON icon_ = nullptr;
  std::shared_ptr<DiagnosticLog> diagnostics_;
  std::unique_ptr<UiCallQueue> queue_;
  std::unique_ptr<WinDisplay> display_;
  std::unique_ptr<WinCommandRunner> runner_;
  std::unique_ptr<MainDialogController> controller_;
};

}  // namespace vexa::win
