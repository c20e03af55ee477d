#pragma once
// Helpers shared by the dialog's tests: a message-box recorder that never blocks and typed
// access to the main dialog's controls.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/qt/main_dialog.h"
#include "app/qt/message_presenter.h"

namespace vexa::gui::testing {

struct RecordedBox {
  MessageRequest request;
  QWidget* parent = nullptr;
  bool on_ui_thread = false;
};

// Stands in for the operator: records each box and dismisses it at once.
class BoxRecorder {
 public:
  MessagePresenter presenter() {
    return [this](QWidget* parent, const MessageRequest& request) {
      boxes_.push_back({request, parent, QThread::currentThread() == qApp->thread()});
    };
  }
  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  QStringList texts() const {
    QStringList all;
    for (const RecordedBox& box : boxes_)
      all << box.request.text;
    return all;
  }

 private:
  std::vector<RecordedBox> boxes_;
};

// Once `find` returns a widget, hands it to `act`: for modal windows and menus, which run their
// own event loop until someone closes them. Polls until the returned handle goes, so keep it for
// as long as the widget may come up.
[[nodiscard]] inline std::unique_ptr<QTimer> whenShown(std::function<QWidget*()> find,
                                                       std::function<void(QWidget*)> act) {
  auto poll = std::make_unique<QTimer>();
  QTimer* timer = poll.get();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, find, act] {
    if (QWidget* shown = find()) {
      timer->stop();
      act(shown);
    }
  });
  timer->start(10);
  return poll;
}

template <typename Widget>
Widget* controlAs(const MainDialog& dialog, int id) {
  return qobject_cast<Widget*>(dialog.control(id));
}

// Clicks the middle of a control through the dialog's window, so the click finds its target by
// position as an operator's click does, instead of being handed to the control. The dialog must
// be shown.
inline void clickThroughWindow(MainDialog& dialog, int id) {
  const QWidget* control = dialog.control(id);
  QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    control->mapTo(&dialog, control->rect().center()));
}

}  // namespace vexa::gui::testing
