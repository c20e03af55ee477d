/*
 * A mutex-guarded deque hands actions between threads: enqueue() adds at the back and wakes the
 * user-interface thread, run_pending() empties it from the front, and detach() closes it for good.
 */
#include "app/ui_call_queue.h"

#include <utility>

namespace vexa {

UiCallQueue::UiCallQueue(std::function<void()> wake)
    : ui_thread_(std::this_thread::get_id()), wake_(std::move(wake)) {}

void UiCallQueue::post(std::function<void()> action) {
  if (on_ui_thread()) {
    action();
    return;
  }
  enqueue(std::move(action));
}

bool UiCallQueue::enqueue(std::function<void()> action) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->detached) return false;
    shared_->pending.push_back(std::move(action));
  }
  wake_();
  return true;
}

void UiCallQueue::run_pending() {
  for (;;) {
    std::function<void()> action;
    {
      const std::lock_guard lock(shared_->mutex);
      if (shared_->pending.empty()) return;
      action = std::move(shared_->pending.front());
      shared_->pending.pop_front();
    }
    // Runs with the mutex free, so the action may queue more work or re-enter run_pending()
    // without deadlock.
    action();
  }
}

void UiCallQueue::detach() {
  // Destroyed after the lock is released, so what the dropped actions captured is not destroyed
  // under the mutex.
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->detached = true;
    dropped.swap(shared_->pending);
  }
  shared_->finished.notify_all();
}

}  // namespace vexa
