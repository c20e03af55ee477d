#pragma once
// Where the dialog's commands run: on a worker thread of the front end's own, one at a time, so
// the window keeps painting while a command waits on the network. The controller hands it each
// command; the front end blocks the window's input while one runs.

#include <functional>

#include "platform/stop_request.h"

namespace vexa {

class CommandRunner {
 public:
  using Command = std::function<void(const StopRequest& stop)>;

  virtual ~CommandRunner() = default;

  // Starts `command`; returns false, and does nothing, while another one runs.
  virtual bool start(Command command) = 0;
  virtual bool running() const = 0;
  // Asks the running command to end at its next check.
  virtual void request_stop() = 0;
};

}  // namespace vexa
