#pragma once
// Runs the dialog's commands on a worker thread, one at a time, so the window keeps painting and
// moving while a command waits on the network. While one runs the window takes no input (see
// InputBlocker). Start, finish and the stop request are handled on the user-interface thread.

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>

#include "app/command_runner.h"
#include "app/qt/input_blocker.h"
#include "platform/stop_request.h"
#include "platform/worker_thread.h"

class QWidget;

namespace vexa::gui {

class QtCommandRunner final : public CommandRunner {
 public:
  // `on_escape` is called when Escape is pressed while a command runs, `on_menu` when the context
  // menu is asked for meanwhile, `on_finished` after a command has ended and the window takes
  // input again.
  QtCommandRunner(QWidget& window, std::function<void()> on_escape,
                  std::function<void(QPoint global)> on_menu, std::function<void()> on_finished);
  // Waits for the running command, if any, to end.
  ~QtCommandRunner() override;
  QtCommandRunner(const QtCommandRunner&) = delete;
  QtCommandRunner& operator=(const QtCommandRunner&) = delete;

  bool start(Command command) override;
  bool running() const override { return running_; }
  void request_stop() override { stop_.raise(); }
  bool stopRequested() const { return stop_.is_raised(); }

 private:
  void onCommandReturned();

  QWidget& window_;
  std::function<void()> on_escape_;
  std::function<void(QPoint global)> on_menu_;
  std::function<void()> on_finished_;
  StopRequest stop_;
  std::unique_ptr<InputBlocker> blocker_;
  bool running_ = false;
  QObject context_;      // the worker's "command returned" notice is delivered to it
  WorkerThread worker_;  // last: it is joined before anything the command uses goes away
};

}  // namespace vexa::gui
