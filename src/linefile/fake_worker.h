#ifndef VUNDA_LINEFILE_FAKE_WORKER_H_
#define VUNDA_LINEFILE_FAKE_WORKER_H_

// A worker for tests that runs each job as late as a thread may: only when
// it is waited for. Whatever the caller does in between happens before the
// job, so a caller that relied on a job being done before it waited for it
// shows it.

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

#include "linefile/worker_port.h"

namespace vunda {

class LateWorker : public Worker {
 public:
  void Start(std::function<void()> job) override {
    jobs_.push_back(std::move(job));
    ++started_;
  }
  void WaitUntilUnfinished(std::size_t jobs) override {
    while (jobs_.size() > jobs) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      job();
    }
  }

  std::size_t unfinished() const { return jobs_.size(); }
  int started() const { return started_; }

 private:
  std::deque<std::function<void()>> jobs_;
  int started_ = 0;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_FAKE_WORKER_H_
