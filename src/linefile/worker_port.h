#ifndef VUNDA_LINEFILE_WORKER_PORT_H_
#define VUNDA_LINEFILE_WORKER_PORT_H_

#include <cstddef>
#include <functional>

namespace vunda {

// A thread beside the run's own that runs jobs one after another, in the
// order they were started, so that the line writer can build its next
// batch while the ones before are written. The platform layer implements
// it on a thread of its own; tests implement it to run each job as late as
// a thread may. A job reports its outcome through what it captures, which
// the caller reads once it has waited for that job.
class Worker {
 public:
  virtual ~Worker() = default;
  // Queues `job` after every job started before it.
  virtual void Start(std::function<void()> job) = 0;
  // Returns once no more than `jobs` of the jobs started are unfinished:
  // the others, the first started, have run to their end, and what they
  // did is seen by the caller.
  virtual void WaitUntilUnfinished(std::size_t jobs) = 0;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_WORKER_PORT_H_
