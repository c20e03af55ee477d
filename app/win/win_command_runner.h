#pragma once
// The Windows dialog's commands on a worker thread of their own, one at a time, so the window
// keeps painting and answering while a command waits on the network. The end of each command
// reaches the window as a posted message (command_done_message), on which the dialog calls
// finished().

#include <windows.h>

#include <functional>

#include "app/command_runner.h"
#include "platform/stop_request.h"
#include "platform/worker_thread.h"

namespace vexa::win {

inline constexpr UINT command_done_message = WM_APP + 2;

class WinCommandRunner final : public CommandRunner {
 public:
  // `changed` runs on the user-interface thread when a command starts and once it has finished.
  WinCommandRunner(HWND window, std::function<void()> changed);

  bool start(Command command) override;
  bool running() const override { return running_; }
  void request_stop() override { stop_.raise(); }

  // On command_done_message.
  void finished();

 private:
  HWND window_;
  std::function<void()> changed_;
  StopRequest stop_;
  bool running_ = false;
  WorkerThread worker_;  // last, so that it is joined before what its job uses goes
};

}  // namespace vexa::win
