/*
 * Measures text in the dialog's own font and widens the controls that are too narrow for it,
 * keeping their top and height. fit_controls() takes one snapshot of the child windows, then goes
 * through it: left-aligned labels and the MAC field grow to the right, right-aligned labels to the
 * left. How far each may go comes from right_limit() or left_limit(), which look in the snapshot
 * for neighbours on the same rows and for an enclosing group box.
 */
#include "app/win/control_fit.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::win {

namespace {

// Space kept between a grown control and its neighbour, and inside a group box's frame.
constexpr int gap = 2;
constexpr int frame_inset = 4;

// A direct child of the dialog, with its rectangle in the dialog's client coordinates. Group boxes
// are marked because they surround other controls instead of standing beside them.
struct Placed {
  HWND window;
  RECT rect;
  bool group_box;
};

std::wstring class_of(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return name;
}

std::wstring text_of(HWND window) {
  // One character more than the reported length, for the terminator GetWindowTextW writes; the
  // resize then keeps only what was really copied, or nothing on failure.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      std::max(GetWindowTextW(window, text.data(), static_cast<int>(text.size())), 0)));
  return text;
}

DWORD style_of(HWND window) {
  return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

std::vector<Placed> placed_children(HWND dialog) {
  std::vector<Placed> found;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // Screen to client coordinates, the RECT taken as its two corner points; SetWindowPos expects
    // a child's position in this form.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    // A group box is a window of class Button, told from push buttons and check boxes only by its
    // type bits. These form a number, not flags, so they are masked and compared whole.
    const bool group =
        class_of(child) == L"Button" && (style_of(child) & BS_TYPEMASK) == BS_GROUPBOX;
    found.push_back({child, rect, group});
  }
  return found;
}

// Bottom edges are exclusive: rows 10..20 and 20..30 touch but do not overlap.
bool overlaps_vertically(const RECT& a, const RECT& b) {
  return a.top < b.bottom && b.top < a.bottom;
}

bool contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.right >= inner.right && outer.top <= inner.top &&
         outer.bottom >= inner.bottom;
}

int text_width(HDC context, std::wstring_view text) {
  SIZE size{};
  GetTextExtentPoint32W(context, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// The widest MAC the field may have to show: twelve of the widest hexadecimal digit.
int widest_mac(HDC context) {
  int digit = 0;
  for (const wchar_t character : std::wstring_view(L"0123456789ABCDEF"))
    digit = std::max(digit, text_width(context, std::wstring_view(&character, 1)));
  // Five separators stand between the six pairs. With digits up to 8 pixels wide and a 4-pixel
  // dash this is 12 * 8 + 5 * 4 = 116.
  return 12 * digit + 5 * text_width(context, L"-");
}

// The room a control may grow to on its right, or on its left when it grows leftwards.
int right_limit(const std::vector<Placed>& all, const Placed& control) {
  // Unbounded until something is found, so the text's own width then decides. For a control ending
  // at 100, a neighbour starting at 150 and an enclosing frame ending at 200, the limit is
  // min(148, 196) = 148.
  int limit = std::numeric_limits<int>::max();
  for (const Placed& other : all) {
    if (other.window == control.window) continue;
    if (other.group_box && contains(other.rect, control.rect)) {
      limit = std::min(limit, static_cast<int>(other.rect.right) - frame_inset);
    } else if (!other.group_box && overlaps_vertically(other.rect, control.rect) &&
               other.rect.left >= control.rect.right) {
      limit = std::min(limit, static_cast<int>(other.rect.left) - gap);
    }
  }
  return limit;
}

int left_limit(const std::vector<Placed>& all, const Placed& control) {
  // Starts at the client area's left edge, so a label never grows out of the dialog on that side.
  int limit = 0;
  for (const Placed& other : all) {
    if (other.window == control.window) continue;
    if (other.group_box && contains(other.rect, control.rect)) {
      limit = std::max(limit, static_cast<int>(other.rect.left) + frame_inset);
    } else if (!other.group_box && overlaps_vertically(other.rect, control.rect) &&
               other.rect.right <= control.rect.left) {
      limit = std::max(limit, static_cast<int>(other.rect.right) + gap);
    }
  }
  return limit;
}

void move_to(HWND dialog, const Placed& control, int left, int right) {
  SetWindowPos(control.window, nullptr, left, control.rect.top, right - left,
               control.rect.bottom - control.rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  // The move itself paints nothing (SWP_NOREDRAW), so the whole dialog is marked for repainting,
  // including the background the control covered or left.
  InvalidateRect(dialog, nullptr, TRUE);
}

}  // namespace

void fit_controls(HWND dialog, int mac_field_id) {
  HDC context = GetDC(dialog);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  // Text extents depend on the font selected into the context; without this the default font would
  // be measured.
  HGDIOBJ previous = SelectObject(context, font);
  const std::vector<Placed> all = placed_children(dialog);
  for (const Placed& control : all) {
    const int width = control.rect.right - control.rect.left;
    const std::wstring kind = class_of(control.window);
    const DWORD style = style_of(control.window);
    // SS_LEFT is zero, so it can only be recognised by comparing the masked type; centred labels
    // and icons match neither branch and keep their size.
    if (kind == L"Static" && ((style & SS_TYPEMASK) == SS_LEFT)) {
      const int needed = text_width(context, text_of(control.window));
      if (needed > width) {
        // The left edge stays. From 10 with 75 pixels needed and a limit of 80, the right edge
        // becomes min(85, 80) = 80, and the text gets what room there is.
        move_to(dialog, control, control.rect.left,
                std::min<int>(control.rect.left + needed, right_limit(all, control)));
      }
    } else if (kind == L"Static" && ((style & SS_TYPEMASK) == SS_RIGHT)) {
      const int needed = text_width(context, text_of(control.window));
      if (needed > width) {
        move_to(dialog, control,
                std::max<int>(control.rect.right - needed, left_limit(all, control)),
                control.rect.right);
      }
    } else if (GetDlgCtrlID(control.window) == mac_field_id) {
      const LRESULT margins = SendMessageW(control.window, EM_GETMARGINS, 0, 0);
      RECT client{};
      GetClientRect(control.window, &client);
      // A client rectangle starts at 0, so its right is its width; what remains of the window's
      // width is the border on both sides.
      const int frame = width - client.right;
      // One pixel more for the caret after the last character.
      const int needed = widest_mac(context) + LOWORD(margins) + HIWORD(margins) + frame + 1;
      if (needed > width) {
        move_to(dialog, control, control.rect.left,
                std::min<int>(control.rect.left + needed, right_limit(all, control)));
      }
    }
  }
  // The context's earlier font goes back in before the context is released.
  SelectObject(context, previous);
  ReleaseDC(dialog, context);
}

}  // namespace vexa::win
