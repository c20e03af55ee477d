/*
 * Passes jobs to one worker thread through a single slot guarded by mutex_.
 */
#include "platform/worker_thread.h"

#include <utility>

namespace vexa {

// thread_ is declared last, so the mutex, condition and flags exist before loop() uses them.
WorkerThread::WorkerThread() : thread_([this] { loop(); }) {}

WorkerThread::~WorkerThread() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool WorkerThread::post(std::function<void()> job, std::function<void()> done) {
  {
    const std::lock_guard lock(mutex_);
    if (running_ || quit_) return false;
    job_ = std::move(job);
    done_ = std::move(done);
    running_ = true;
  }
  wake_.notify_one();
  return true;
}

bool WorkerThread::busy() const {
  const std::lock_guard lock(mutex_);
  return running_;
}

void WorkerThread::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || job_; });
    // A job still queued when quit_ is set runs before the thread ends.
    if (!job_) return;
    std::function<void()> job = std::exchange(job_, nullptr);
    std::function<void()> done = std::exchange(done_, nullptr);
    lock.unlock();
    job();
    lock.lock();
    // Lowered before done(), which runs unlocked so that it can call post() without deadlock.
    running_ = false;
    if (!done) continue;
    lock.unlock();
    done();
    lock.lock();
  }
}

}  // namespace vexa
