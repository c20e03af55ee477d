// Drives vexa-update.exe as an operator would, from a process of its own, and checks what the
// window shows through the Windows API. tests/windows/dialog_e2e_test.sh runs it under Wine
// against the Linux simulator, once a scenario:
//   controls                     the opened dialog against its layout table, the About box
//   connect-found | connect-none Connect with a device, and with none
//   program LABEL1,...,LABEL5    Connect, then Program: the five labels and the closing box
//   close-during-run             closing while Program runs asks, and Yes stops and closes
//   keyboard                     Connect and Program from the keyboard alone
//   browse SMALL MISSING MAIN    Browse for the main image: a short file, a missing one, then
//                                MAIN (any name), which Program then serves
//   recover-offer                Connect finds the main board's boot loader, recovers it on Yes
//   stop-from-menu               the Menu key during a run offers Stop; Stop ends the run and the
//                                window stays
//   screenshot FILE.bmp          a full update, then the window as a bitmap
// The dialog runs in this program's working directory, so its start-up scan finds the images
// lying there. Prints what it checked; exits 0 when all held.
// Usage: dialog_driver.exe SCENARIO PROGRAM [ARGUMENTS...]

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/dialog_template.h"
#include "app/main_dialog_controller.h"
#include "app/win/win_text.h"
#include "display/dialog_texts.h"
#include "platform/ipv4_address.h"
#include "tests/windows/dialog_probe.h"

namespace {

using namespace vexa;
using namespace vexa::probe;

int failures = 0;

using win::wide;

std::string narrow(const std::wstring& text) {
  return win::utf8(text);
}

void check(bool held, const std::string& what) {
  std::printf("%s: %s\n", held ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!held) ++failures;
}

void check_text(const std::wstring& shown, const std::wstring& expected, const std::string& what) {
  check(shown == expected,
        what + " reads \"" + narrow(shown) + "\" (expected \"" + narrow(expected) + "\")");
}

// The dialog's process and window.
class Dialog {
 public:
  explicit Dialog(const std::wstring& program) {
    STARTUPINFOW start{};
    start.cb = sizeof(start);
    std::wstring line = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &start, &process_)) {
      check(false, "vexa-update.exe starts (error " + std::to_string(GetLastError()) + ")");
      return;
    }
    wait_until(
        [this] {
          const std::vector<HWND> found = dialogs_of(process_.dwProcessId, caption());
          if (!found.empty()) window_ = found.front();
          return window_ != nullptr;
        },
        60s);
    check(window_ != nullptr, "the dialog opens");
  }
  ~Dialog() {
    if (process_.hProcess == nullptr) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(process_.hProcess, 9);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  static std::wstring caption() { return wide(texts::dialog_caption); }
  bool open() const { return window_ != nullptr; }
  HWND window() const { return window_; }
  HANDLE process() const { return process_.hProcess; }
  DWORD process_id() const { return process_.dwProcessId; }
  HWND control(int id) const { return GetDlgItem(window_, id); }
  std::wstring label(unsigned board) const {
    return text_of(control(board_rows[board].status_label));
  }

  // The box with this caption that the dialog shows within `limit`, or none.
  HWND box(const std::wstring& box_caption, std::chrono::milliseconds limit) const {
    HWND found = nullptr;
    wait_until(
        [&] {
          for (HWND candidate : dialogs_of(process_.dwProcessId, box_caption)) {
            if (candidate != window_) found = candidate;
          }
          return found != nullptr;
        },
        limit);
    return found;
  }
  // Waits for the box, checks its text (its first line: details may follow) and answers it.
  bool answer_box(const std::wstring& box_caption, const std::wstring& text, int button,
                  std::chrono::milliseconds limit) const {
    HWND shown = box(box_caption, limit);
    check(shown != nullptr, "a box \"" + narrow(box_caption) + "\" shows");
    if (shown == nullptr) {
      std::printf("boxes shown instead:\n%s",
                  narrow(describe_boxes(process_.dwProcessId, window_)).c_str());
      return false;
    }
    const std::wstring said = box_text(shown);
    check(said.compare(0, text.size(), text) == 0,
          "the box says \"" + narrow(said) + "\" (expected \"" + narrow(text) + "\" first)");
    click(GetDlgItem(shown, button));
    wait_until([&] { return !IsWindow(shown); }, 10s);
    return true;
  }
  bool ended(std::chrono::milliseconds limit) const {
    return WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) ==
           WAIT_OBJECT_0;
  }
  void close() const {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    check(ended(30s), "the program ends when its window is closed");
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// ---- controls -------------------------------------------------------------------------------

struct KindStyle {
  const wchar_t* window_class;
  DWORD type_mask;
  DWORD type;
};

KindStyle expected_style(ControlKind kind) {
  switch (kind) {
    case ControlKind::push_button:
      return {L"Button", BS_TYPEMASK, BS_PUSHBUTTON};
    case ControlKind::default_push_button:
      return {L"Button", BS_TYPEMASK, BS_DEFPUSHBUTTON};
    case ControlKind::group_box:
      return {L"Button", BS_TYPEMASK, BS_GROUPBOX};
    case ControlKind::edit:
      return {L"Edit", ES_AUTOHSCROLL, ES_AUTOHSCROLL};
    case ControlKind::ip_address:
      return {L"SysIPAddress32", 0, 0};
    case ControlKind::label_left:
      return {L"Static", SS_TYPEMASK, SS_LEFT};
    case ControlKind::label_right:
      return {L"Static", SS_TYPEMASK, SS_RIGHT};
    case ControlKind::progress_bar:
      return {L"msctls_progress32", 0, 0};
    case ControlKind::icon:
      return {L"Static", SS_TYPEMASK, SS_ICON};
  }
  return {L"", 0, 0};
}

bool is_status_label(int id) {
  for (const BoardRow& row : board_rows)
    if (row.status_label == id) return true;
  return false;
}

// Dialog units as this dialog maps them to pixels: by its font's average character width and
// height (MapDialogRect reads them from the dialog's own memory, so not from another process),
// found from the client area, which is the template's 385 x 224 units mapped.
struct DialogUnits {
  int character_width = 0;
  int character_height = 0;

  static DialogUnits of(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    const DialogTemplate& layout = mainDialogTemplate();
    DialogUnits units;
    for (int width = 1; width < 64 && units.character_width == 0; ++width)
      if (MulDiv(layout.width, width, 4) == client.right) units.character_width = width;
    for (int height = 1; height < 128 && units.character_height == 0; ++height)
      if (MulDiv(layout.height, height, 8) == client.bottom) units.character_height = height;
    return units;
  }
  RECT map(const ControlTemplate& entry) const {
    // Place and size are mapped each on its own, as the dialog manager maps them.
    const int left = MulDiv(entry.x, character_width, 4);
    const int top = MulDiv(entry.y, character_height, 8);
    return {left, top, left + MulDiv(entry.width, character_width, 4),
            top + MulDiv(entry.height, character_height, 8)};
  }
};

// Every control of the layout table, in tab order, with its id, class, text, place, state and
// tab stop; the status labels start empty.
void check_layout(const Dialog& dialog) {
  const std::vector<HWND> shown = children(dialog.window());
  const auto& table = mainDialogTemplate().controls;
  const DialogUnits units = DialogUnits::of(dialog.window());
  check(units.character_width > 0 && units.character_height > 0,
        "the client area is the template's 385 x 224 dialog units");
  check(shown.size() == table.size() + 1, "the dialog holds the table's " +
                                              std::to_string(table.size()) +
                                              " controls and the status bar");
  for (std::size_t index = 0; index < table.size() && index < shown.size(); ++index) {
    const ControlTemplate& entry = table[index];
    HWND control = shown[index];
    const std::string name =
        "control " + std::to_string(index) + " (" +
        (entry.id == no_control_id ? std::string(entry.text) : std::to_string(entry.id)) + ")";
    const int id = GetDlgCtrlID(control);
    check(entry.id == no_control_id ? id == 0xFFFF || id == -1 : id == entry.id,
          name + " has id " + std::to_string(id));
    const KindStyle style = expected_style(entry.kind);
    const auto bits = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    check(class_name(control) == style.window_class && (bits & style.type_mask) == style.type,
          name + " is a " + narrow(style.window_class) + " of its kind");
    // The MAC field's text is the default MAC (check_opened_state).
    if (entry.kind != ControlKind::ip_address && entry.kind != ControlKind::progress_bar &&
        entry.id != control::mac_field) {
      check_text(text_of(control), is_status_label(entry.id) ? L"" : wide(entry.text),
                 name + "'s text");
    }
    check((IsWindowEnabled(control) != 0) == entry.enabled,
          name + (entry.enabled ? " is enabled" : " is disabled"));
    check(((bits & WS_TABSTOP) != 0) == entry.tab_stop,
          name + (entry.tab_stop ? " is a tab stop" : " is no tab stop"));
    RECT expected = units.map(entry);
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, dialog.window(), reinterpret_cast<POINT*>(&place), 2);
    // A label, and the MAC field, may have grown to fit their text: away from their aligned edge.
    if (entry.kind == ControlKind::label_left || entry.id == control::mac_field)
      expected.right = std::max(expected.right, place.right);
    if (entry.kind == ControlKind::label_right) expected.left = std::min(expected.left, place.left);
    check(EqualRect(&place, &expected) != 0,
          name + " lies at " + std::to_string(place.left) + "," + std::to_string(place.top) +
              " size " + std::to_string(place.right - place.left) + "x" +
              std::to_string(place.bottom - place.top) + " (dialog units mapped: " +
              std::to_string(expected.left) + "," + std::to_string(expected.top) + ")");
  }
}

// No control covers another, the group boxes around them aside: a label that grew stopped at
// its neighbour.
void check_no_overlap(const Dialog& dialog) {
  std::vector<std::pair<HWND, RECT>> placed;
  for (HWND control : children(dialog.window())) {
    const auto bits = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    if (class_name(control) == L"Button" && (bits & BS_TYPEMASK) == BS_GROUPBOX) continue;
    if (GetDlgCtrlID(control) == 59393) continue;  // the status bar lies over the client area
    RECT rect{};
    GetWindowRect(control, &rect);
    placed.emplace_back(control, rect);
  }
  int overlaps = 0;
  for (std::size_t a = 0; a < placed.size(); ++a) {
    for (std::size_t b = a + 1; b < placed.size(); ++b) {
      RECT common{};
      if (IntersectRect(&common, &placed[a].second, &placed[b].second)) {
        ++overlaps;
        std::printf("overlap: \"%s\" and \"%s\"\n", narrow(text_of(placed[a].first)).c_str(),
                    narrow(text_of(placed[b].first)).c_str());
      }
    }
  }
  check(overlaps == 0, "no control covers another");
}

void check_opened_state(const Dialog& dialog) {
  check_text(text_of(dialog.control(control::mac_field)), wide(texts::default_mac), "MAC field");
  check(address_field(dialog.process(), dialog.control(control::local_ip_field)) ==
            Ipv4Address::parse(texts::default_local_ip)->host_order(),
        "Local IP Address holds 192.168.1.1 (IPM_GETADDRESS)");
  check(address_field(dialog.process(), dialog.control(control::device_ip_field)) ==
            Ipv4Address::parse(texts::default_device_ip)->host_order(),
        "Device IP Address holds 192.168.1.200 (IPM_GETADDRESS)");
  for (const BoardRow& row : board_rows) {
    HWND bar = dialog.control(row.progress_bar);
    check(SendMessageW(bar, PBM_GETPOS, 0, 0) == 0 &&
              SendMessageW(bar, PBM_GETRANGE, FALSE, 0) == 100,
          "bar " + std::to_string(row.progress_bar) + " stands at 0 of 0..100");
  }
  HWND bar = dialog.control(59393);
  check(bar != nullptr && class_name(bar) == STATUSCLASSNAMEW, "the status bar has id 59393");
  check_text(status_pane_text(dialog.process(), bar, 0), wide(texts::pane_not_connected),
             "status pane 0");
  check_text(status_pane_text(dialog.process(), bar, 1), wide(texts::pane_time_unknown),
             "status pane 1");
  RECT client{};
  GetClientRect(dialog.window(), &client);
  const std::vector<int> edges = status_pane_edges(dialog.process(), bar);
  check(edges.size() == 2 && edges[0] == client.right - 100 && edges[1] == -1,
        "pane 0 is 100 pixels narrower than the dialog, pane 1 takes the rest");
  check(focus_of(dialog.window()) == dialog.control(control::mac_field),
        "the MAC field has the focus");
}

// The program file's own resources: the system menu's About text, the strings, the version.
void check_resources(const std::wstring& program) {
  HMODULE file = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  check(file != nullptr, "the program's resources load");
  if (file == nullptr) return;
  const auto string = [file](UINT id) {
    std::array<wchar_t, 256> text{};
    const int length = LoadStringW(file, id, text.data(), static_cast<int>(text.size()));
    return std::wstring(text.data(), static_cast<std::size_t>(std::max(length, 0)));
  };
  check_text(string(101), wide(texts::about_menu_item), "string 101");
  check_text(string(103), wide(texts::sockets_init_failed), "string 103");
  for (const int size : {16, 32, 48, 256}) {
    HANDLE icon = LoadImageW(file, MAKEINTRESOURCEW(142), IMAGE_ICON, size, size, 0);
    check(icon != nullptr, "icon 142 loads at " + std::to_string(size) + " pixels");
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
  FreeLibrary(file);
}

void check_about_box(const Dialog& dialog) {
  PostMessageW(dialog.window(), WM_SYSCOMMAND, 16, 0);
  HWND about = dialog.box(wide(texts::about_caption), 10s);
  check(about != nullptr, "the system menu's About item opens the About box");
  if (about == nullptr) return;
  std::wstring all;
  for (HWND child : children(about))
    all += text_of(child) + L"\n";
  check(all.find(wide(texts::about_version_line)) != std::wstring::npos &&
            all.find(wide(texts::about_notice_line)) != std::wstring::npos,
        "the About box names the program, its version and its maker");
  check(all.find(L"vexa-update\\vexa-update.log") != std::wstring::npos,
        "the About box names the log file under LOCALAPPDATA");
  click(GetDlgItem(about, IDOK));
  check(wait_until([&] { return !IsWindow(about); }, 10s), "OK closes the About box");
}

int controls(const std::wstring& program) {
  check_resources(program);
  Dialog dialog(program);
  if (!dialog.open()) return 1;
  check_layout(dialog);
  check_no_overlap(dialog);
  check_opened_state(dialog);
  check_about_box(dialog);
  // Recover, from the system menu, asks first; No leaves everything as it was.
  PostMessageW(dialog.window(), WM_SYSCOMMAND, 0x20, 0);
  dialog.answer_box(Dialog::caption(), L"Recover the main board with MAC", IDNO, 10s);
  // Enter with the focus in a field ends the dialog, and the program with it.
  check(wait_until([&] { return focus_of(dialog.window()) == dialog.control(control::mac_field); },
                   10s),
        "the focus is back in the MAC field");
  press_key(dialog.control(control::mac_field), VK_RETURN);
  check(dialog.ended(30s), "Enter in the MAC field ends the program");
  return failures == 0 ? 0 : 1;
}

// ---- runs against the simulator -------------------------------------------------------------

constexpr auto connect_limit = 30s;
// The simulated device's MAC, as the operator types it.
constexpr wchar_t device_mac[] = L"12-34-56-78-9A-BC";
constexpr auto run_limit = 300s;

bool connect(const Dialog& dialog) {
  SendMessageW(dialog.control(control::mac_field), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(device_mac));
  click(dialog.control(control::connect_button));
  if (!dialog.answer_box(L"Device Status", L"Device Found", IDOK, connect_limit)) return false;
  check(wait_until([&] { return IsWindowEnabled(dialog.control(control::program_button)) != 0; },
                   10s),
        "Program is enabled once connected");
  check_text(text_of(dialog.control(control::connect_button)), L"Disconnect Device",
             "the Connect button");
  return true;
}

void check_labels(const Dialog& dialog, const std::vector<std::wstring>& expected) {
  for (unsigned board = 0; board < board_count && board < expected.size(); ++board)
    check_text(dialog.label(board), expected[board], "status label " + std::to_string(board));
}

std::vector<std::wstring> split_labels(const std::string& list) {
  std::vector<std::wstring> labels;
  std::stringstream items(list);
  for (std::string item; std::getline(items, item, ',');)
    labels.push_back(wide(item));
  return labels;
}

int connect_scenario(const std::wstring& program, bool device_there) {
  Dialog dialog(program);
  if (!dialog.open()) return 1;
  if (device_there) {
    connect(dialog);
  } else {
    click(dialog.control(control::connect_button));
    dialog.answer_box(L"Device Status", L"ERR_PGM00 : No Device Found", IDOK, connect_limit);
    check_text(text_of(dialog.control(control::connect_button)), L"Connect Ethernet",
               "the Connect button");
    check(IsWindowEnabled(dialog.control(control::program_button)) == 0, "Program stays disabled");
  }
  dialog.close();
  return failures == 0 ? 0 : 1;
}

// A bitmap file of the window as the screen shows it, frame and all.
void save_window(HWND window, const std::wstring& file) {
  // Frame and all drawn afresh, and given the time to be, before the screen is read.
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr,
               RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(1000);
  RECT area{};
  GetWindowRect(window, &area);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  SelectObject(memory, previous);
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  const DWORD size = row * static_cast<DWORD>(height);
  BITMAPFILEHEADER header{
      0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
      sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  std::ofstream out(std::filesystem::path(file), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof(header));
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
  out.write(static_cast<const char*>(bits), size);
  check(out.good(), "the picture is written");
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

int program_scenario(const std::wstring& program, const std::vector<std::wstring>& labels,
                     const std::wstring& screenshot) {
  Dialog dialog(program);
  if (!dialog.open() || !connect(dialog)) return 1;
  click(dialog.control(control::program_button));
  dialog.answer_box(L"Program", L"Code Download Successful", IDOK, run_limit);
  check_labels(dialog, labels);
  for (const BoardRow& row : board_rows) {
    if (text_of(dialog.control(row.status_label)) != L"DONE!") continue;
    check(SendMessageW(dialog.control(row.progress_bar), PBM_GETPOS, 0, 0) == 100,
          "the bar of a DONE! board is full");
  }
  if (!screenshot.empty()) save_window(dialog.window(), screenshot);
  dialog.close();
  return failures == 0 ? 0 : 1;
}

// The file-open dialog that Browse shows, given a name typed into its file name field.
bool pick_in_file_dialog(const Dialog& dialog, const std::wstring& file) {
  HWND picker = dialog.box(L"Open", 30s);
  check(picker != nullptr, "Browse opens the file dialog");
  if (picker == nullptr) return false;
  // The file name field: a combo box (cmb13) in the Explorer-style dialog, an edit (edt1) in
  // older ones.
  HWND name = GetDlgItem(picker, 0x047C);
  if (name == nullptr) name = GetDlgItem(picker, 0x0480);
  check(name != nullptr, "the file dialog has its file name field");
  if (name == nullptr) return false;
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
  click(GetDlgItem(picker, IDOK));
  return wait_until([&] { return !IsWindow(picker); }, 10s);
}

int browse_scenario(const std::wstring& program, const std::wstring& small,
                    const std::wstring& missing, const std::wstring& main_image) {
  Dialog dialog(program);
  if (!dialog.open() || !connect(dialog)) return 1;
  HWND field = dialog.control(control::main_fw_field);
  const std::wstring scanned = text_of(field);
  check(!scanned.empty(), "the start-up scan filled MAIN FW");
  click(dialog.control(control::browse_main));
  pick_in_file_dialog(dialog, small);
  dialog.answer_box(L"File Selection", L"Error Code 0x00 : Wrong file uploaded!", IDOK, 10s);
  check_text(text_of(field), scanned, "MAIN FW after a short file");
  click(dialog.control(control::browse_main));
  pick_in_file_dialog(dialog, missing);
  dialog.answer_box(L"File Selection", L"ERR_PCH00 : File Not Found", IDOK, 10s);
  check_text(text_of(field), L"", "MAIN FW after a missing file");
  click(dialog.control(control::browse_main));
  pick_in_file_dialog(dialog, main_image);
  check(wait_until([&] { return text_of(field) == main_image; }, 10s),
        "MAIN FW shows the file picked: " + narrow(text_of(field)));
  click(dialog.control(control::program_button));
  dialog.answer_box(L"Program", L"Code Download Successful", IDOK, run_limit);
  check_labels(dialog, {L"DONE!", L"DONE!", L"DONE!", L"DONE!", L"DONE!"});
  dialog.close();
  return failures == 0 ? 0 : 1;
}

int recover_offer(const std::wstring& program) {
  Dialog dialog(program);
  if (!dialog.open()) return 1;
  SendMessageW(dialog.control(control::mac_field), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(device_mac));
  click(dialog.control(control::connect_button));
  HWND none = dialog.box(L"Device Status", connect_limit);
  check(none != nullptr && box_text(none).find(L"boot loader") != std::wstring::npos,
        "No Device Found names the boot loader heard: " + narrow(none ? box_text(none) : L""));
  if (none == nullptr) return 1;
  click(GetDlgItem(none, IDOK));
  dialog.answer_box(Dialog::caption(),
                    L"No device answered, but the boot loader of the main board with MAC "
                    L"12-34-56-78-9A-BC is asking for an image",
                    IDYES, 30s);
  dialog.answer_box(L"Program", L"Code Download Successful", IDOK, run_limit);
  check_text(dialog.label(4), L"DONE!", "the MAIN label");
  dialog.close();
  return failures == 0 ? 0 : 1;
}

std::wstring log_file() {
  std::array<wchar_t, MAX_PATH> folder{};
  GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), static_cast<DWORD>(folder.size()));
  return std::wstring(folder.data()) + L"\\vexa-update\\vexa-update.log";
}

int close_during_run(const std::wstring& program) {
  Dialog dialog(program);
  if (!dialog.open() || !connect(dialog)) return 1;
  click(dialog.control(control::program_button));
  check(wait_until(
            [&] {
              return SendMessageW(dialog.control(board_rows[0].progress_bar), PBM_GETPOS, 0, 0) > 0;
            },
            60s),
        "the first channel board's bar moves");
  PostMessageW(dialog.window(), WM_CLOSE, 0, 0);
  dialog.answer_box(Dialog::caption(),
                    L"A command is still running.\nStop it and close the program?", IDYES, 30s);
  check(dialog.ended(60s), "the program ends once the stopped command has returned");
  std::ifstream file{std::filesystem::path(log_file())};
  const std::string log{std::istreambuf_iterator<char>(file), {}};
  check(log.find("reason: ") != std::string::npos && log.find("stopped") != std::string::npos,
        "the log tells that the run was stopped");
  return failures == 0 ? 0 : 1;
}

// Whether the control has the focus; an address field's focus is in one of its four octets.
bool focus_in(const Dialog& dialog, int id) {
  HWND focus = focus_of(dialog.window());
  return focus != nullptr &&
         (focus == dialog.control(id) || GetParent(focus) == dialog.control(id));
}

int stop_from_menu(const std::wstring& program) {
  Dialog dialog(program);
  if (!dialog.open() || !connect(dialog)) return 1;
  click(dialog.control(control::program_button));
  // The channel boards done, the boot server waits for the main board's read request.
  check(wait_until([&] { return dialog.label(3) == L"DONE!" && !dialog.label(4).empty(); },
                   run_limit),
        "the channel boards are done and the main board's boot is under way: MAIN reads \"" +
            narrow(dialog.label(4)) + "\"");
  // The Menu key reaches the window though it takes no other input while the command runs.
  press_key(focus_of(dialog.window()), VK_APPS);
  HWND menu = nullptr;
  wait_until(
      [&] {
        const std::vector<HWND> shown = top_windows_of(dialog.process_id(), L"#32768");
        if (!shown.empty()) menu = shown.front();
        return menu != nullptr;
      },
      10s);
  check(menu != nullptr, "the Menu key opens the running command's menu");
  if (menu == nullptr) return 1;
  press_key(menu, VK_DOWN);
  press_key(menu, VK_RETURN);
  dialog.answer_box(Dialog::caption(), wide(stop_command_question), IDYES, 10s);
  check(wait_until([&] { return dialog.label(4) == L"ERROR"; }, 60s),
        "the MAIN label reads \"" + narrow(dialog.label(4)) + "\" (expected \"ERROR\")");
  // The run's box, with the reasons below, is answered; the window stays open and usable.
  HWND box = dialog.box(L"Error", 10s);
  if (box != nullptr) click(GetDlgItem(box, IDOK));
  check(wait_until([&] { return IsWindowEnabled(dialog.control(control::program_button)) != 0; },
                   30s),
        "Program can be pressed again");
  check(IsWindow(dialog.window()) != 0, "the window stays open");
  dialog.close();
  return failures == 0 ? 0 : 1;
}

// Keys go where the focus is; each step waits until the focus has moved on.
bool press_and_follow(const Dialog& dialog, UINT key, int focus_id, const std::string& what) {
  press_key(focus_of(dialog.window()), key);
  const bool moved = wait_until([&] { return focus_in(dialog, focus_id); }, 10s);
  check(moved, what);
  return moved;
}

int keyboard(const std::wstring& program) {
  Dialog dialog(program);
  if (!dialog.open()) return 1;
  check(focus_of(dialog.window()) == dialog.control(control::mac_field),
        "the MAC field has the focus");
  // Its text is selected, so typing replaces it.
  type_text(dialog.control(control::mac_field), device_mac);
  check(wait_until([&] { return text_of(dialog.control(control::mac_field)) == device_mac; }, 10s),
        "the MAC typed replaces the default");
  press_and_follow(dialog, VK_TAB, control::local_ip_field, "Tab: Local IP Address");
  press_and_follow(dialog, VK_TAB, control::device_ip_field, "Tab: Device IP Address");
  press_and_follow(dialog, VK_TAB, control::connect_button, "Tab: Connect Device");
  press_key(focus_of(dialog.window()), VK_SPACE);
  HWND found = dialog.box(L"Device Status", connect_limit);
  check(found != nullptr && box_text(found) == L"Device Found", "Space pressed Connect Device");
  if (found == nullptr) return 1;
  press_key(focus_of(found), VK_RETURN);
  check(wait_until([&] { return !IsWindow(found); }, 10s), "Enter closes the box");
  check(wait_until([&] { return focus_in(dialog, control::connect_button); }, 10s),
        "the focus is back on the Connect button");
  press_and_follow(dialog, VK_TAB, control::browse_main, "Tab: Browse for MAIN FW");
  press_and_follow(dialog, VK_TAB, control::program_button, "Tab: Program");
  press_key(focus_of(dialog.window()), VK_SPACE);
  HWND done = dialog.box(L"Program", run_limit);
  check(done != nullptr && box_text(done) == L"Code Download Successful", "Space pressed Program");
  if (done == nullptr) return 1;
  press_key(focus_of(done), VK_RETURN);
  check(wait_until([&] { return !IsWindow(done); }, 10s), "Enter closes the box");
  check_labels(dialog, {L"DONE!", L"DONE!", L"DONE!", L"DONE!", L"DONE!"});
  press_key(focus_of(dialog.window()), VK_ESCAPE);
  check(dialog.ended(30s), "Escape ends the program");
  return failures == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dialog_driver SCENARIO PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const std::wstring scenario = argv[1];
  const std::wstring program = argv[2];
  const std::wstring argument = argc > 3 ? argv[3] : L"";
  const std::vector<std::wstring> all_done(board_count, L"DONE!");
  if (scenario == L"controls") return controls(program);
  if (scenario == L"connect-found") return connect_scenario(program, true);
  if (scenario == L"connect-none") return connect_scenario(program, false);
  if (scenario == L"program")
    return program_scenario(program, argument.empty() ? all_done : split_labels(narrow(argument)),
                            L"");
  if (scenario == L"screenshot") return program_scenario(program, all_done, argument);
  if (scenario == L"close-during-run") return close_during_run(program);
  if (scenario == L"keyboard") return keyboard(program);
  if (scenario == L"browse" && argc > 5) return browse_scenario(program, argv[3], argv[4], argv[5]);
  if (scenario == L"recover-offer") return recover_offer(program);
  if (scenario == L"stop-from-menu") return stop_from_menu(program);
  std::fprintf(stderr, "dialog_driver: no scenario %s\n", narrow(scenario).c_str());
  return 2;
}
