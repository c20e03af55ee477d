/*
 * Turns display operations into messages to the dialog's controls and its status bar. The setters
 * for boards and panes first drop an index out of range, then ask sent_ whether the value is new,
 * and only then post an action. Control texts and enabled states go out without that check. Text
 * is converted on the calling thread, while the controls are touched only inside the queued
 * actions.
 */
#include "app/win/win_display.h"

#include <commctrl.h>

#include <algorithm>

#include "app/control_ids.h"
#include "app/win/win_text.h"
#include "platform/ipv4_address.h"

namespace vexa::win {

namespace {

constexpr unsigned full_bar = 100;

// These are IP address controls, written and read as one packed number through IPM_ messages
// instead of as text.
bool is_address_field(int control_id) {
  return control_id == control::device_ip_field || control_id == control::local_ip_field;
}

UINT icon_style(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::information:
      return MB_ICONINFORMATION;
    case MessageIcon::warning:
      return MB_ICONWARNING;
    case MessageIcon::error:
      return MB_ICONERROR;
    case MessageIcon::none:
      break;
  }
  return 0;
}

std::wstring window_text(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  // The count copied sets the final length, which drops the terminator and leaves an empty string
  // on failure.
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return text;
}

}  // namespace

std::string box_text(std::string_view text, std::string_view details) {
  std::string shown(text);
  // "Failed" with details "timeout" gives the two separated by a blank line; empty details add
  // nothing.
  if (!details.empty()) shown.append("\n\n").append(details);
  return shown;
}

// The queue is held by reference and queued actions capture this object, so both must still exist
// whenever pending actions run.
WinDisplay::WinDisplay(HWND dialog, HWND status_bar, UiCallQueue& queue)
    : dialog_(dialog), status_bar_(status_bar), queue_(queue) {}

void WinDisplay::set_progress(unsigned board, unsigned position) {
  if (board >= board_count) return;
  // The bar's range is 0..100; a position past the end shows a full bar.
  const unsigned value = std::min(position, full_bar);
  // Compared after clamping, so 120 followed by 100 counts as the same full bar.
  if (!sent_.progress_changed(board, value)) return;
  queue_.post([this, board, value] {
    SendDlgItemMessageW(dialog_, board_rows[board].progress_bar, PBM_SETPOS, value, 0);
  });
}

void WinDisplay::set_status_label(unsigned board, std::string_view text) {
  if (board >= board_count) return;
  if (!sent_.label_changed(board, text)) return;
  // Converted now, because the caller's view may no longer be valid when the action runs.
  queue_.post([this, board, shown = wide(text)] {
    SetDlgItemTextW(dialog_, board_rows[board].status_label, shown.c_str());
  });
}

void WinDisplay::set_status_pane(unsigned pane, std::string_view text) {
  if (pane >= DisplayChanges::pane_count) return;
  if (!sent_.pane_changed(pane, text)) return;
  queue_.post([this, pane, shown = wide(text)] {
    SendMessageW(status_bar_, SB_SETTEXTW, pane, reinterpret_cast<LPARAM>(shown.c_str()));
  });
}

void WinDisplay::set_control_enabled(int control_id, bool enabled) {
  queue_.post([this, control_id, enabled] {
    // An id that names no control is ignored.
    if (HWND control = GetDlgItem(dialog_, control_id)) EnableWindow(control, enabled);
  });
}

// An address field takes its four numbers; a text that is no address leaves it as it is.
void WinDisplay::set_control_text(int control_id, std::string_view text) {
  if (is_address_field(control_id)) {
    const std::optional<Ipv4Address> address = Ipv4Address::parse(text);
    if (!address) return;
    queue_.post([this, control_id, value = address->host_order()] {
      SendDlgItemMessageW(dialog_, control_id, IPM_SETADDRESS, 0, value);
    });
    return;
  }
  queue_.post([this, control_id, shown = wide(text)] {
    SetDlgItemTextW(dialog_, control_id, shown.c_str());
  });
}

// An address field always reads as four numbers: a blank one reads as 0.
std::string WinDisplay::control_text(int control_id) {
  // The worker blocks until the text is read. An empty string can mean an empty field, a missing
  // control or a queue that was detached before the answer came.
  return queue_.call<std::string>(
      [this, control_id] {
        HWND control = GetDlgItem(dialog_, control_id);
        if (control == nullptr) return std::string();
        if (!is_address_field(control_id)) return utf8(window_text(control));
        DWORD value = 0;
        SendMessageW(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
        return Ipv4Address(static_cast<std::uint32_t>(value)).to_string();
      },
      std::string());
}

void WinDisplay::message_box(std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageOwner owner, std::string_view details) {
  if (boxes_suppressed_) return;
  // A call and not a post, so the command goes on only after the box is answered. The bool carries
  // no answer: call() stores its result in an optional, which cannot hold void. Detaching the
  // queue also releases the wait.
  queue_.call<bool>(
      [this, shown = wide(box_text(text, details)), title = wide(caption), icon, owner] {
        // The program may have started closing while this call was on its way.
        if (boxes_suppressed_) return true;
        HWND parent = owner == MessageOwner::main_dialog ? dialog_ : nullptr;
        MessageBoxW(parent, shown.c_str(), title.c_str(), MB_OK | icon_style(icon));
        return true;
      },
      false);
}

}  // namespace vexa::win
