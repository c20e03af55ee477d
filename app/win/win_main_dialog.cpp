#include "app/win/win_main_dialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <array>
#include <vector>

#include "app/control_ids.h"
#include "app/win/about_box.h"
#include "app/win/control_fit.h"
#include "app/win/resource_ids.h"
#include "app/win/win_text.h"
#include "display/dialog_texts.h"

namespace vexa::win {

namespace {

// The Stop item of the menu a running command offers.
constexpr UINT stop_item = 1;
// The file dialog's one filter: its shown name, then its pattern.
constexpr wchar_t image_filter[] = L"Binary Files (*.bin)\0*.bin\0";
// Room for a long path (the file dialog's own limit is far above MAX_PATH).
constexpr DWORD picked_path_capacity = 32768;

std::wstring load_string(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

// The window or one of its children: where input to the dialog goes.
bool belongs_to(HWND dialog, HWND window) {
  return window == dialog || IsChild(dialog, window);
}

}  // namespace

MainDialog::MainDialog(HINSTANCE instance, DiagnosticSettings diagnostics)
    : instance_(instance),
      icon_(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_ICON),
                                          IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED))),
      diagnostics_(std::make_shared<DiagnosticLog>(std::move(diagnostics))) {}

MainDialog::~MainDialog() {
  // A running command may be waiting for the window; let it go on without, ask it to stop and
  // wait for it before anything it uses goes.
  if (queue_) queue_->detach();
  if (runner_) runner_->request_stop();
  runner_.reset();
  if (window_ != nullptr) DestroyWindow(window_);
}

bool MainDialog::create() {
  return CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_MAIN_DIALOG), nullptr, procedure,
                            reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR CALLBACK MainDialog::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<MainDialog*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, l);
    dialog->on_init(window);
    return TRUE;  // the focus goes to the first control in tab order, the MAC field
  }
  auto* dialog = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return dialog == nullptr ? FALSE : dialog->handle(message, w, l);
}

INT_PTR MainDialog::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(w) == BN_CLICKED) on_command(LOWORD(w));
      return TRUE;
    case WM_SYSCOMMAND:
      return on_system_command(w) ? TRUE : FALSE;
    case WM_CLOSE:
      request_close();
      return TRUE;
    case WM_PAINT:
      if (!IsIconic(window_)) return FALSE;
      paint_minimised();
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(icon_);
    case WM_NOTIFY: {
      // The first bar draws itself as usual.
      const auto* header = reinterpret_cast<const NMHDR*>(l);
      if (header->code != NM_CUSTOMDRAW || header->idFrom != UINT_PTR(board_rows[0].progress_bar))
        return FALSE;
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_SETCURSOR:
      if (!runner_ || !runner_->running()) return FALSE;
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_CONTEXTMENU:
      if (runner_ && runner_->running()) {
        POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        if (at.x == -1 && at.y == -1) at = focus_point();
        open_running_menu(at);
      }
      return TRUE;
    case run_pending_message:
      if (queue_) queue_->run_pending();
      return TRUE;
    case command_done_message:
      on_command_done();
      return TRUE;
    case WM_DESTROY:
      if (queue_) queue_->detach();
      window_ = nullptr;
      PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

void MainDialog::on_init(HWND window) {
  window_ = window;
  // The system menu: a separator and About, then Recover Main Board beside it.
  if (HMENU menu = GetSystemMenu(window_, FALSE)) {
    const std::wstring about = load_string(instance_, IDS_ABOUTBOX);
    if (!about.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
      AppendMenuW(menu, MF_STRING, IDM_RECOVER, wide(texts::recover_menu_item).c_str());
    }
  }
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  create_status_bar();
  SetDlgItemTextW(window_, control::mac_field, wide(texts::default_mac).c_str());
  fit_controls(window_, control::mac_field);
  queue_ =
      std::make_unique<UiCallQueue>([window] { PostMessageW(window, run_pending_message, 0, 0); });
  display_ = std::make_unique<WinDisplay>(window_, status_bar_, *queue_);
  display_->set_control_text(control::device_ip_field, texts::default_device_ip);
  display_->set_control_text(control::local_ip_field, texts::default_local_ip);
  init_board_rows();
  // The paths Program uses are chosen by the scan and the Browse buttons only; the fields show
  // them, to read and copy, and take no typing.
  for (const int id : {control::main_fw_field, control::channels_fw_field})
    SendDlgItemMessageW(window_, id, EM_SETREADONLY, TRUE, 0);
  runner_ = std::make_unique<WinCommandRunner>(window_, [this] { running_changed(); });
  OperatorQuestions& questions = *this;
  controller_ = std::make_unique<MainDialogController>(*display_, *runner_, questions,
                                                       DiagnosticLog::sink(diagnostics_));
  // Images lying in the folder the program was started in are ready to use without Browse.
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  if (!error) controller_->scan_for_images(directory);
}

// Along the bottom edge, over the dialog's own client area (no control moves): the message pane
// 100 pixels narrower than the dialog, the time pane the rest.
void MainDialog::create_status_bar() {
  status_bar_ =
      CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                      reinterpret_cast<HMENU>(status_bar_id), instance_, nullptr);
  if (status_bar_ == nullptr) return;
  RECT client{};
  GetClientRect(window_, &client);
  std::array<int, 2> panes{client.right - 100, -1};
  SendMessageW(status_bar_, SB_SETPARTS, panes.size(), reinterpret_cast<LPARAM>(panes.data()));
  SendMessageW(status_bar_, SB_SETBKCOLOR, 0, RGB(180, 180, 180));
  for (const UINT pane : {0U, 1U}) {
    const std::wstring placeholder = load_string(instance_, IDS_PANE_MESSAGE + pane);
    SendMessageW(status_bar_, SB_SETTEXTW, pane, reinterpret_cast<LPARAM>(placeholder.c_str()));
  }
  SendMessageW(status_bar_, SB_SETTEXTW, 0,
               reinterpret_cast<LPARAM>(wide(texts::pane_not_connected).c_str()));
  SendMessageW(status_bar_, SB_SETTEXTW, 1,
               reinterpret_cast<LPARAM>(wide(texts::pane_time_unknown).c_str()));
}

// The bars draw in the classic look, which takes a background colour; the labels start empty.
void MainDialog::init_board_rows() {
  for (const BoardRow& row : board_rows) {
    HWND bar = GetDlgItem(window_, row.progress_bar);
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageW(bar, PBM_SETPOS, 0, 0);
    SetWindowTheme(bar, L" ", L" ");
    SendMessageW(bar, PBM_SETBKCOLOR, 0, RGB(220, 220, 220));
    SetDlgItemTextW(window_, row.status_label, L"");
  }
}

void MainDialog::on_command(int id) {
  switch (id) {
    case control::connect_button:
      controller_->connect_clicked();
      return;
    case control::reset_ip_button:
      controller_->reset_ip_clicked();
      return;
    case control::browse_main:
      controller_->browse_clicked(ImageKind::main);
      return;
    case control::program_button:
      controller_->program_clicked();
      return;
    case control::browse_channel:
      controller_->browse_clicked(ImageKind::channel);
      return;
    // Enter outside a push button, Escape: the dialog closes (asking first while a command
    // runs).
    case IDOK:
    case IDCANCEL:
      request_close();
      return;
    default:
      return;
  }
}

bool MainDialog::on_system_command(WPARAM command) {
  switch (command & 0xFFF0) {
    case IDM_ABOUTBOX:
      show_about_box(instance_, window_, diagnostics_->file());
      return true;
    case IDM_RECOVER:
      controller_->recover_clicked();
      return true;
    default:
      return false;
  }
}

// The minimised window shows the application icon in the middle of its client area.
void MainDialog::paint_minimised() {
  PAINTSTRUCT paint{};
  HDC context = BeginPaint(window_, &paint);
  SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
  RECT client{};
  GetClientRect(window_, &client);
  const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(context, x, y, icon_);
  EndPaint(window_, &paint);
}

void MainDialog::request_close() {
  switch (controller_->close_requested()) {
    case CloseAnswer::close:
      DestroyWindow(window_);
      return;
    case CloseAnswer::stay_open:
      return;
    case CloseAnswer::close_later:
      // Never wait for the worker here: it may itself be waiting for this thread. The window
      // closes when the command has returned (on_command_done).
      display_->suppress_message_boxes();
      dismiss_message_boxes();
      controller_->stop_for_close();
      return;
  }
}

void MainDialog::on_command_done() {
  runner_->finished();
  if (controller_->command_finished()) {
    DestroyWindow(window_);
    return;
  }
  // A run that ended while the operator was in another window: the task bar says so.
  if (GetForegroundWindow() != window_) {
    FLASHWINFO flash{sizeof(FLASHWINFO), window_, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
  }
  controller_->offer_recovery();
}

// The wait cursor shows at once, not only once the mouse moves.
void MainDialog::running_changed() {
  POINT at{};
  GetCursorPos(&at);
  if (!belongs_to(window_, WindowFromPoint(at))) return;
  SetCursor(LoadCursorW(nullptr, runner_->running() ? IDC_WAIT : IDC_ARROW));
}

bool MainDialog::take_message(MSG& message) {
  if (window_ == nullptr) return false;
  if (runner_ && runner_->running() && belongs_to(window_, message.hwnd) && hold_input(message)) {
    return true;
  }
  return IsDialogMessageW(window_, &message) != 0;
}

// While a command runs the window takes no input: the fields and buttons stay as they are. The
// window can still be moved and closed (the close asks whether to stop the command), and its
// context menu (the right button, the Menu key, Shift+F10) offers to stop the command.
bool MainDialog::hold_input(const MSG& message) {
  switch (message.message) {
    case WM_KEYDOWN:
      if (message.wParam == VK_ESCAPE) request_close();
      if (message.wParam == VK_APPS) open_running_menu(focus_point());
      return true;
    case WM_SYSKEYDOWN:
      if (message.wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
        open_running_menu(focus_point());
        return true;
      }
      return message.wParam != VK_F4;  // Alt+F4 closes, as the close box does
    case WM_RBUTTONUP: {
      POINT at{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
      ClientToScreen(message.hwnd, &at);
      open_running_menu(at);
      return true;
    }
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

void MainDialog::open_running_menu(POINT screen) {
  if (!runner_->running()) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING, stop_item, wide(texts::stop_menu_item).c_str());
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                       screen.x, screen.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (chosen == stop_item) controller_->stop_clicked();
}

// Where a menu opened from the keyboard appears: at the control that has the focus.
POINT MainDialog::focus_point() const {
  RECT area{};
  HWND focus = GetFocus();
  GetWindowRect(belongs_to(window_, focus) ? focus : window_, &area);
  return {area.left, area.bottom};
}

// The boxes of this thread other than the dialog itself (a box without owner keeps the dialog
// usable, so one may be open while the dialog closes).
void MainDialog::dismiss_message_boxes() {
  struct Found {
    HWND dialog;
    std::vector<HWND> boxes;
  } found{window_, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM l) -> BOOL {
        auto* open = reinterpret_cast<Found*>(l);
        std::array<wchar_t, 16> name{};
        GetClassNameW(window, name.data(), static_cast<int>(name.size()));
        if (window != open->dialog && std::wstring_view(name.data()) == L"#32770")
          open->boxes.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  for (HWND box : found.boxes)
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

std::optional<std::filesystem::path> MainDialog::pick_image_file() {
  std::vector<wchar_t> file(picked_path_capacity, L'\0');
  OPENFILENAMEW request{};
  request.lStructSize = sizeof(request);
  request.hwndOwner = window_;
  request.lpstrFilter = image_filter;
  request.nFilterIndex = 1;
  request.lpstrFile = file.data();
  request.nMaxFile = picked_path_capacity;
  // The working directory stays where it is: the images the start-up scan found are named
  // relative to it, and a Program after a Browse in another folder must still find them.
  request.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&request)) return std::nullopt;
  return std::filesystem::path(file.data());
}

bool MainDialog::ask_yes_no(const std::string& question) {
  return MessageBoxW(window_, wide(question).c_str(), wide(texts::dialog_caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool MainDialog::confirm_recover(const std::string& question) {
  return ask_yes_no(question);
}

bool MainDialog::confirm_stop(const std::string& question) {
  return ask_yes_no(question);
}

}  // namespace vexa::win
