/*
 * Hands each command to a worker and learns of its return through a queued call on the
 * user-interface thread, where the window is opened to input again.
 */
#include "app/qt/qt_command_runner.h"

#include <QMetaObject>

namespace vexa::gui {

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
  // Cleared after the running check, so a refused start cannot wipe a stop raised for the running
  // command.
  stop_.clear();
  auto job = [this, command = std::move(command)] { command(stop_); };
  // Told once the worker is free again, so a command started from on_finished is taken.
  auto returned = [this] {
    QMetaObject::invokeMethod(
        &context_, [this] { onCommandReturned(); }, Qt::QueuedConnection);
  };
  if (!worker_.post(std::move(job), std::move(returned))) return false;
  // Even a command that returns at once finds this set, as its queued notice waits for the event
  // loop.
  running_ = true;
  blocker_ = std::make_unique<InputBlocker>(window_, on_escape_, on_menu_);
  return true;
}

void QtCommandRunner::onCommandReturned() {
  running_ = false;
  blocker_.reset();
  if (on_finished_) on_finished_();
}

}  // namespace vexa::gui
