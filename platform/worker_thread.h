#pragma once
// One thread that runs jobs one at a time, so a long command never blocks the thread that posts
// it. The destructor finishes the job under way and joins.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vexa {

class WorkerThread {
 public:
  WorkerThread();
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Returns false (and drops the job) while another job is queued or running. `done`, when given,
  // runs on the worker after the job, once the worker takes the next one: a job posted from it,
  // or from whatever it notifies, is never refused as coming too early.
  bool post(std::function<void()> job, std::function<void()> done = {});
  bool busy() const;

 private:
  void loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> job_;
  std::function<void()> done_;
  bool running_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace vexa
