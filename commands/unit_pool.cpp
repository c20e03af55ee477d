/*
 * Spreads numbered units over threads that draw from one shared counter, so a slow unit holds up
 * only its own worker, and returns the tallied outcomes with the elapsed time.
 */
#include "commands/unit_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vexa::commands {

FleetSummary run_units(std::size_t units, std::size_t workers,
                       const std::function<UnitReport(std::size_t)>& one, FleetObserver& observer) {
  const auto started = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0};
  std::mutex summary_mutex;
  FleetSummary summary;
  const auto work = [&] {
    for (;;) {
      // The atomic increment gives each index to one worker only; with 3 units, a worker that
      // draws 3 or more ends.
      const std::size_t unit = next++;
      if (unit >= units) return;
      const UnitReport report = one(unit);
      observer.unit_finished(report);
      // Taken after the unit and the observer call, so neither runs under the lock.
      std::lock_guard lock(summary_mutex);
      switch (report.outcome) {
        case UnitOutcome::done:
          ++summary.done;
          break;
        case UnitOutcome::failed:
          ++summary.failed;
          break;
        case UnitOutcome::stopped:
          ++summary.stopped;
          break;
      }
    }
  };
  std::vector<std::thread> threads;
  // 8 workers for 3 units start 3 threads.
  for (std::size_t i = 0; i < std::min(workers, units); ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: fewer devices at once
    }
  }
  // Also the path for zero workers; with zero units it returns at once.
  if (threads.empty()) work();
  // The threads use this function's locals by reference, so all must end before the summary is
  // read.
  for (std::thread& thread : threads)
    thread.join();
  summary.wall = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  return summary;
}

}  // namespace vexa::commands
