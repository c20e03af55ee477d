#include "app/qt/ui_dispatcher.h"

#include <QMetaObject>
#include <QThread>

namespace vexa::gui {

UiDispatcher::UiDispatcher() = default;

UiDispatcher::~UiDispatcher() {
  detach();
}

bool UiDispatcher::onUiThread() const {
  return QThread::currentThread() == context_.thread();
}

void UiDispatcher::post(std::function<void()> action) {
  if (onUiThread()) {
    action();
    return;
  }
  if (!detached()) enqueue(std::move(action));
}

void UiDispatcher::detach() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->detached = true;
  }
  shared_->finished.notify_all();
}

bool UiDispatcher::detached() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->detached;
}

void UiDispatcher::enqueue(std::function<void()> action) {
  // One receiver and one queue: actions arrive in the order they were posted.
  QMetaObject::invokeMethod(&context_, std::move(action), Qt::QueuedConnection);
}

}  // namespace vexa::gui
