#include "app/win/win_command_runner.h"

#include <utility>

namespace vexa::win {

WinCommandRunner::WinCommandRunner(HWND window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed)) {}

bool WinCommandRunner::start(Command command) {
  if (running_) return false;
  stop_.clear();
  auto job = [this, command = std::move(command)] { command(stop_); };
  // Told once the worker is free again, so a command started from the notice is taken. A window
  // already gone gets no notice; nothing waits for it then.
  auto returned = [window = window_] { PostMessageW(window, command_done_message, 0, 0); };
  if (!worker_.post(std::move(job), std::move(returned))) return false;
  running_ = true;
  if (changed_) changed_();
  return true;
}

void WinCommandRunner::finished() {
  running_ = false;
  if (changed_) changed_();
}

}  // namespace vexa::win
