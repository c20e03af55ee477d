#pragma once
// What the dialog test program does to vexa-update.exe from a process of its own, as a
// technician's keyboard and mouse and a screen reader would: finds its windows by class and
// caption, reads controls back through the Windows API, clicks buttons and posts keys. The
// common controls' messages that carry a pointer (IPM_GETADDRESS, SB_GETTEXTW, SB_GETPARTS) are
// not carried between processes by the system, so their buffers are made in the dialog's own
// process.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vexa::probe {

using namespace std::chrono_literals;

// Asks `done` every 50 ms until it says yes or `limit` has passed.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

std::wstring class_name(HWND window);
// A control's text through WM_GETTEXT, which the system carries between processes. Empty when
// the window does not answer within 5 s.
std::wstring text_of(HWND window);
std::vector<HWND> children(HWND parent);
// The visible top-level windows of process `process` of this class (#32770 for dialogs and boxes,
// #32768 for a popup menu).
std::vector<HWND> top_windows_of(DWORD process, const std::wstring& window_class);
// The visible top-level dialogs (class #32770) of process `process` whose caption is `caption`.
std::vector<HWND> dialogs_of(DWORD process, const std::wstring& caption);
// The text a message box shows: the longest text among its static controls.
std::wstring box_text(HWND box);
HWND focus_of(HWND window);

// Clicks the button, posted so that a box the click opens does not hold up the caller.
void click(HWND button);
// A key pressed and let go, posted to the window that has the keyboard focus, as the system
// posts a key typed there; the window's message loop takes it as the dialog's keys.
void press_key(HWND focus, UINT key);
// Characters typed into the window that has the focus.
void type_text(HWND focus, const std::wstring& text);
// Every box (class #32770) of process `process` but `except`, as "caption: text" lines: what the
// program showed instead of what a test waited for.
std::wstring describe_boxes(DWORD process, HWND except);

// A buffer in the dialog's process, for a message that fills one.
class RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, std::size_t size);
  ~RemoteBuffer();
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  LPARAM address() const { return reinterpret_cast<LPARAM>(address_); }
  std::vector<unsigned char> read() const;

 private:
  HANDLE process_;
  std::size_t size_;
  void* address_;
};

DWORD address_field(HANDLE process, HWND field);
std::wstring status_pane_text(HANDLE process, HWND status_bar, int pane);
std::vector<int> status_pane_edges(HANDLE process, HWND status_bar);

}  // namespace vexa::probe
