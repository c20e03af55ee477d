#pragma once
// Carries work from a command's worker thread onto the user-interface thread, which alone may
// touch the window, with no toolkit in it: the front end gives a `wake` that asks its
// user-interface thread to call run_pending() soon (the Windows dialog posts itself a message).
// Posted actions and calls run in the order they came; a call waits for its result. Called on
// the user-interface thread, both simply run the action at once.
//
// A waiting worker must never hold up the user-interface thread for good: detach() (done when
// the window goes away) wakes every waiting call with its fallback result and drops whatever
// comes later, so the front end can join the worker without a deadlock.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vexa {

class UiCallQueue {
 public:
  // Must be constructed on the user-interface thread. `wake` may be called from any thread.
  explicit UiCallQueue(std::function<void()> wake);
  UiCallQueue(const UiCallQueue&) = delete;
  UiCallQueue& operator=(const UiCallQueue&) = delete;

  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }
  void post(std::function<void()> action);
  template <typename T>
  T call(std::function<T()> action, T fallback);
  // On the user-interface thread: runs every action queued so far, oldest first. An action that
  // runs a modal loop of its own (a message box) may see this called again inside it; the
  // actions still run one at a time in their order.
  void run_pending();
  void detach();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<std::function<void()>> pending;
    bool detached = false;
  };

  bool enqueue(std::function<void()> action);

  const std::thread::id ui_thread_;
  const std::function<void()> wake_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

template <typename T>
T UiCallQueue::call(std::function<T()> action, T fallback) {
  if (on_ui_thread()) return action();
  auto result = std::make_shared<std::optional<T>>();
  const bool queued = enqueue([action = std::move(action), result, shared = shared_] {
    T value = action();
    {
      const std::lock_guard lock(shared->mutex);
      *result = std::move(value);
    }
    shared->finished.notify_all();
  });
  if (!queued) return fallback;
  std::unique_lock lock(shared_->mutex);
  shared_->finished.wait(lock, [&] { return result->has_value() || shared_->detached; });
  return result->has_value() ? std::move(**result) : fallback;
}

}  // namespace vexa
