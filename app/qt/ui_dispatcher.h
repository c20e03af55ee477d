#pragma once
// Carries work from a command's worker thread onto the user-interface thread, which alone may
// touch widgets: the toolkit-free call queue (app/ui_call_queue.h), woken through Qt's event
// loop. Posted actions run in the order they were posted; a call waits for its result. Called on
// the user-interface thread, both simply run the action at once.
//
// A waiting worker must never hold up the user-interface thread for good: detach() (done when
// the dialog goes away) wakes every waiting call with its fallback result and drops whatever is
// posted later, so the dialog can join the worker without a deadlock.

#include <QObject>
#include <functional>

#include "app/ui_call_queue.h"

namespace vexa::gui {

class UiDispatcher {
 public:
  // Must be constructed on the user-interface thread.
  UiDispatcher();
  ~UiDispatcher();
  UiDispatcher(const UiDispatcher&) = delete;
  UiDispatcher& operator=(const UiDispatcher&) = delete;

  bool onUiThread() const { return queue_.on_ui_thread(); }
  void post(std::function<void()> action) { queue_.post(std::move(action)); }
  template <typename T>
  T call(std::function<T()> action, T fallback) {
    return queue_.call<T>(std::move(action), std::move(fallback));
  }
  void detach() { queue_.detach(); }

 private:
  QObject context_;  // lives on the user-interface thread; the queue is emptied in its name
  UiCallQueue queue_;
};

}  // namespace vexa::gui
