#pragma once
// Raised from another thread (the dialog's close, SIGINT in the command-line program) and read
// by a running command at its checkpoints.

#include <atomic>

namespace vexa {

class StopRequest {
 public:
  void raise() { raised_.store(true, std::memory_order_relaxed); }
  void clear() { raised_.store(false, std::memory_order_relaxed); }
  bool is_raised() const { return raised_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> raised_{false};
};

// Whether a running command has been asked to stop; a command given no stop request (a test, a
// step that cannot be interrupted) is never asked.
inline bool raised(const StopRequest* stop) {
  return stop != nullptr && stop->is_raised();
}

}  // namespace vexa
