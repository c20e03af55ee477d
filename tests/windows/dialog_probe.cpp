/*
 * Drives another process's windows from outside by finding them, reading their controls and
 * posting clicks and keys to them. Window searches start at top_windows_of, and the handles they
 * yield go to the reading and posting functions. Input is posted and returns at once, so a caller
 * has to poll with wait_until for its effect, while the reads wait for the control's answer.
 * Messages that fill a caller's buffer go through RemoteBuffer, which must live in the process
 * that owns the control.
 */
#include "tests/windows/dialog_probe.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace vexa::probe {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Asked before the clock is checked, so a zero limit still gets one try and a change during
    // the last sleep is seen.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
}

std::wstring class_name(HWND window) {
  std::array<wchar_t, 64> name{};
  const int length = GetClassNameW(window, name.data(), static_cast<int>(name.size()));
  // GetClassNameW returns 0 on failure, which gives an empty name that matches no class searched
  // for here.
  return std::wstring(name.data(), static_cast<std::size_t>(std::max(length, 0)));
}

std::wstring text_of(HWND window) {
  std::array<wchar_t, 1024> text{};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &length)) {
    return {};
  }
  return std::wstring(text.data(), std::min<std::size_t>(length, text.size()));
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    found.push_back(child);
  }
  return found;
}

std::vector<HWND> top_windows_of(DWORD process, const std::wstring& window_class) {
  struct Search {
    DWORD process;
    const std::wstring* window_class;
    std::vector<HWND> found;
  } search{process, &window_class, {}};
  // EnumWindows returns only after the last callback, so the callback can safely use the local
  // search through its LPARAM.
  EnumWindows(
      [](HWND window, LPARAM l) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == wanted->process && IsWindowVisible(window) &&
            class_name(window) == *wanted->window_class) {
          wanted->found.push_back(window);
        }
        // TRUE keeps the enumeration going, so later matches are collected too.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> dialogs_of(DWORD process, const std::wstring& caption) {
  std::vector<HWND> found;
  for (HWND window : top_windows_of(process, L"#32770"))
    if (text_of(window) == caption) found.push_back(window);
  return found;
}

std::wstring box_text(HWND box) {
  std::wstring longest;
  for (HWND child : children(box)) {
    if (class_name(child) != L"Static") continue;
    std::wstring text = text_of(child);
    // Strictly longer, so the first of two equally long texts is kept.
    if (text.size() > longest.size()) longest = std::move(text);
  }
  return longest;
}

HWND focus_of(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  // Asks about the thread that owns the window, since GetFocus would only report the calling
  // thread's focus.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

void click(HWND button) {
  PostMessageW(button, BM_CLICK, 0, 0);
}

void press_key(HWND focus, UINT key) {
  const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  // Repeat count 1 in the low word, scan code from bit 16: Tab, scan code 0x0F, gives 0x000F0001.
  const LPARAM down = 1 | static_cast<LPARAM>(scan) << 16;
  PostMessageW(focus, WM_KEYDOWN, key, down);
  // Bits 30 and 31 mark a key that was down and is now released, so Tab's becomes 0xC00F0001.
  PostMessageW(focus, WM_KEYUP, key, down | static_cast<LPARAM>(0xC0000000u));
}

void type_text(HWND focus, const std::wstring& text) {
  for (const wchar_t character : text)
    PostMessageW(focus, WM_CHAR, character, 1);
}

std::wstring describe_boxes(DWORD process, HWND except) {
  std::wstring found;
  for (HWND window : top_windows_of(process, L"#32770"))
    if (window != except) found += text_of(window) + L": " + box_text(window) + L"\n";
  return found;
}

// The process handle is borrowed: it must stay open until the destructor has run, which frees the
// memory but does not close the handle. A failed allocation leaves a null address, and read then
// returns nothing.
RemoteBuffer::RemoteBuffer(HANDLE process, std::size_t size)
    : process_(process),
      size_(size),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}

RemoteBuffer::~RemoteBuffer() {
  // MEM_RELEASE requires size 0 and frees the whole reservation.
  if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

std::vector<unsigned char> RemoteBuffer::read() const {
  std::vector<unsigned char> bytes(size_);
  SIZE_T got = 0;
  if (address_ == nullptr ||
      !ReadProcessMemory(process_, address_, bytes.data(), bytes.size(), &got)) {
    return {};
  }
  bytes.resize(got);
  return bytes;
}

DWORD address_field(HANDLE process, HWND field) {
  RemoteBuffer value(process, sizeof(DWORD));
  // Sent rather than posted, so the control has handled the message before the buffer is read.
  SendMessageW(field, IPM_GETADDRESS, 0, value.address());
  const std::vector<unsigned char> bytes = value.read();
  DWORD address = 0;
  if (bytes.size() >= sizeof(address)) std::memcpy(&address, bytes.data(), sizeof(address));
  return address;
}

std::wstring status_pane_text(HANDLE process, HWND status_bar, int pane) {
  constexpr std::size_t capacity = 512;
  RemoteBuffer text(process, capacity * sizeof(wchar_t));
  SendMessageW(status_bar, SB_GETTEXTW, static_cast<WPARAM>(pane), text.address());
  const std::vector<unsigned char> bytes = text.read();
  std::wstring shown(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(shown.data(), bytes.data(), shown.size() * sizeof(wchar_t));
  // The read brings back the whole buffer, so the text is cut at its first null; otherwise it
  // would be 512 characters long.
  shown.resize(std::wcslen(shown.c_str()));
  return shown;
}

std::vector<int> status_pane_edges(HANDLE process, HWND status_bar) {
  constexpr int most = 8;
  RemoteBuffer edges(process, most * sizeof(int));
  const auto count = static_cast<int>(SendMessageW(status_bar, SB_GETPARTS, most, edges.address()));
  const std::vector<unsigned char> bytes = edges.read();
  // The control returns its own number of parts, which may exceed the room given: 10 parts yield 8
  // edges here. If the buffer cannot be read, the edges stay 0 but their count is kept.
  std::vector<int> found(static_cast<std::size_t>(std::clamp(count, 0, most)));
  if (bytes.size() >= found.size() * sizeof(int))
    std::memcpy(found.data(), bytes.data(), found.size() * sizeof(int));
  return found;
}

}  // namespace vexa::probe
