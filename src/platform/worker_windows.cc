// The worker on Windows: a thread started when the first job comes, which
// runs the jobs queued under a slim reader/writer lock. Console control events
// come on a thread of their own, so nothing is routed away from the run's own
// thread.

// windows.h must come before the other Windows headers, which the
// formatter would otherwise sort ahead of it.
// clang-format off
#include <windows.h>
// clang-format on

#include <deque>
#include <utility>

#include "platform/worker.h"

namespace vunda {

namespace {

class ThreadWorker : public Worker {
 public:
  // The thread runs every job queued before it ends.
  ~ThreadWorker() override {
    if (!thread_)
      return;
    AcquireSRWLockExclusive(&lock_);
    stopping_ = true;
    ReleaseSRWLockExclusive(&lock_);
    WakeConditionVariable(&queued_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }

  // The thread comes with the first job, so that a run with nothing to
  // write behind starts none. Only the caller's thread starts jobs.
  void Start(std::function<void()> job) override {
    if (!thread_ && !StartThread()) {
      job();  // no thread to be had: the job runs here, and is done
      return;
    }
    AcquireSRWLockExclusive(&lock_);
    jobs_.push_back(std::move(job));
    ReleaseSRWLockExclusive(&lock_);
    WakeConditionVariable(&queued_);
  }

  void WaitUntilUnfinished(std::size_t jobs) override {
    AcquireSRWLockExclusive(&lock_);
    while (jobs_.size() > jobs)
      SleepConditionVariableSRW(&finished_, &lock_, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock_);
  }

 private:
  static DWORD WINAPI Main(void* worker) {
    static_cast<ThreadWorker*>(worker)->RunJobs();
    return 0;
  }

  // False when no thread can be had, now or ever after: then it is not
  // tried again for every job.
  bool StartThread() {
    if (!no_thread_)
      thread_ = CreateThread(nullptr, 0, &ThreadWorker::Main, this, 0, nullptr);
    no_thread_ = !thread_;
    return thread_ != nullptr;
  }

  // A job leaves the queue once it has run, so the queue's size is the
  // number of unfinished jobs. Only this thread takes jobs off it, and a
  // job queued later does not move the first one.
  void RunJobs() {
    AcquireSRWLockExclusive(&lock_);
    for (;;) {
      while (jobs_.empty() && !stopping_)
        SleepConditionVariableSRW(&queued_, &lock_, INFINITE, 0);
      if (jobs_.empty())
        break;
      const std::function<void()>& job = jobs_.front();
      ReleaseSRWLockExclusive(&lock_);
      job();
      AcquireSRWLockExclusive(&lock_);
      jobs_.pop_front();
      WakeConditionVariable(&finished_);
    }
    ReleaseSRWLockExclusive(&lock_);
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE queued_ = CONDITION_VARIABLE_INIT;
  CONDITION_VARIABLE finished_ = CONDITION_VARIABLE_INIT;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  bool no_thread_ = false;
  HANDLE thread_ = nullptr;
};

}  // namespace

std::unique_ptr<Worker> MakeWorker() {
  return std::make_unique<ThreadWorker>();
}

}  // namespace vunda
