#pragma once
// While a command runs, the window it belongs to takes no input: mouse, keyboard, wheel and
// touch events for the window and its controls are dropped. The controls' enabled state is left
// alone, since the command itself enables and disables controls. Painting, moving and other
// windows (the command's message boxes among them) go on as usual. Escape is taken as a request
// to close the window.
//
// So that the controls do not look usable meanwhile, the pointer shows the wait cursor anywhere
// over the window: a transparent cover lies over the whole client area and carries the cursor,
// since controls such as the text fields set a cursor of their own that a cursor on the window
// would not override. The cover also keeps hover highlights away. The command's message boxes
// are windows of their own and keep the ordinary pointer.
//
// The context menu (the right button, the Menu key or Shift+F10) is handed to `on_menu` with where
// it was asked for, so a menu of what can be done while the command runs (Stop) can be offered.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QWidget;

namespace vexa::gui {

class InputBlocker final : public QObject {
 public:
  // Starts blocking at once; stops when destroyed.
  InputBlocker(QWidget& window, std::function<void()> on_escape,
               std::function<void(QPoint global)> on_menu);
  ~InputBlocker() override;
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::function<void()> on_escape_;
  std::function<void(QPoint global)> on_menu_;
  QPointer<QWidget> cover_;
};

}  // namespace vexa::gui
