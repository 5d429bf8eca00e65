// The worker on POSIX: a thread started with every signal blocked when the
// first job comes, which runs the jobs queued under a mutex.

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/worker.h"

namespace vunda {

namespace {

class ThreadWorker : public Worker {
 public:
  // The thread runs every job queued before it ends.
  ~ThreadWorker() override {
    if (!thread_.joinable())
      return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_one();
    thread_.join();
  }

  // The thread comes with the first job, so that a run with nothing to
  // write behind starts none. Only the caller's thread starts jobs.
  void Start(std::function<void()> job) override {
    if (!thread_.joinable() && !StartThread()) {
      job();  // no thread to be had: the job runs here, and is done
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    queued_.notify_one();
  }

  void WaitUntilUnfinished(std::size_t jobs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return jobs_.size() <= jobs; });
  }

 private:
  // False when no thread can be had, now or ever after: then it is not
  // tried again for every job.
  bool StartThread() {
    if (no_thread_)
      return false;
    // The thread inherits the mask, so a signal sent to the process is
    // handled on the run's own thread, as it was before there were two.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      thread_ = std::thread([this] { RunJobs(); });
    } catch (const std::system_error&) {
      no_thread_ = true;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return !no_thread_;
  }

  // A job leaves the queue once it has run, so the queue's size is the
  // number of unfinished jobs. Only this thread takes jobs off it, and a
  // job queued later does not move the first one.
  void RunJobs() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      queued_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      if (jobs_.empty())
        return;
      const std::function<void()>& job = jobs_.front();
      lock.unlock();
      job();
      lock.lock();
      jobs_.pop_front();
      finished_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  bool no_thread_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Worker> MakeWorker() {
  return std::make_unique<ThreadWorker>();
}

}  // namespace vunda
