#pragma once
// Carries work from a command's worker thread onto the user-interface thread, which alone may
// touch widgets. Posted actions run in the order they were posted; a call waits for its result.
// Called on the user-interface thread, both simply run the action at once.
//
// A waiting worker must never hold up the user-interface thread for good: detach() (done when
// the dialog goes away) wakes every waiting call with its fallback result and drops whatever is
// posted later, so the dialog can join the worker without a deadlock.

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vexa::gui {

class UiDispatcher {
 public:
  // Must be constructed on the user-interface thread.
  UiDispatcher();
  ~UiDispatcher();
  UiDispatcher(const UiDispatcher&) = delete;
  UiDispatcher& operator=(const UiDispatcher&) = delete;

  bool onUiThread() const;
  void post(std::function<void()> action);
  template <typename T>
  T call(std::function<T()> action, T fallback);
  void detach();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    bool detached = false;
  };

  bool detached() const;
  void enqueue(std::function<void()> action);

  QObject context_;  // lives on the user-interface thread; queued actions run in its name
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

template <typename T>
T UiDispatcher::call(std::function<T()> action, T fallback) {
  if (onUiThread()) return action();
  if (detached()) return fallback;
  auto result = std::make_shared<std::optional<T>>();
  enqueue([action = std::move(action), result, shared = shared_] {
    T value = action();
    {
      std::lock_guard lock(shared->mutex);
      *result = std::move(value);
    }
    shared->finished.notify_all();
  });
  std::unique_lock lock(shared_->mutex);
  shared_->finished.wait(lock, [&] { return result->has_value() || shared_->detached; });
  return result->has_value() ? std::move(**result) : fallback;
}

}  // namespace vexa::gui
