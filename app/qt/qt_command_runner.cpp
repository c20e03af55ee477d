#include "app/qt/qt_command_runner.h"

#include <QMetaObject>
#include <QTimer>

namespace vexa::gui {

namespace {

// Sends the "command returned" notice even when the command ends by an exception.
class ReturnNotice {
 public:
  explicit ReturnNotice(std::function<void()> notify) : notify_(std::move(notify)) {}
  ~ReturnNotice() { notify_(); }
  ReturnNotice(const ReturnNotice&) = delete;
  ReturnNotice& operator=(const ReturnNotice&) = delete;

 private:
  std::function<void()> notify_;
};

}  // namespace

QtCommandRunner::QtCommandRunner(QWidget& window, std::function<void()> on_escape,
                                 std::function<void(QPoint global)> on_menu,
                                 std::function<void()> on_finished)
    : window_(window),
      on_escape_(std::move(on_escape)),
      on_menu_(std::move(on_menu)),
      on_finished_(std::move(on_finished)) {}

QtCommandRunner::~QtCommandRunner() = default;

bool QtCommandRunner::start(Command command) {
  if (running_) return false;
  stop_.clear();
  auto job = [this, command = std::move(command)] {
    const ReturnNotice notice([this] {
      QMetaObject::invokeMethod(
          &context_, [this] { onCommandReturned(); }, Qt::QueuedConnection);
    });
    command(stop_);
  };
  if (!worker_.post(std::move(job))) return false;
  running_ = true;
  blocker_ = std::make_unique<InputBlocker>(window_, on_escape_, on_menu_);
  return true;
}

void QtCommandRunner::onCommandReturned() {
  // The worker counts as busy until its loop has wrapped up the job; a command started before
  // that would be refused, so the window stays blocked for that moment longer.
  if (worker_.busy()) {
    QTimer::singleShot(1, &context_, [this] { onCommandReturned(); });
    return;
  }
  running_ = false;
  blocker_.reset();
  if (on_finished_) on_finished_();
}

}  // namespace vexa::gui
