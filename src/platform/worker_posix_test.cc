#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "platform/worker.h"
#include "tests/support/poll_until.h"

namespace vunda {
namespace {

// Jobs run one after another in the order started, all on one thread that
// is not the caller's; waiting for fewer unfinished jobs waits for the
// first ones.
TEST(WorkerTest, RunsJobsInOrderOnAThreadOfItsOwn) {
  const std::unique_ptr<Worker> worker = MakeWorker();
  // The first two jobs wait for a gate each.
  std::promise<void> gates[2];
  const std::shared_future<void> opened[2] = {gates[0].get_future().share(),
                                              gates[1].get_future().share()};
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::atomic<int> finished{0};
  for (int job = 0; job < 3; ++job) {
    worker->Start([&, job] {
      if (job < 2)
        opened[job].wait();
      order.push_back(job);
      threads.push_back(std::this_thread::get_id());
      ++finished;
    });
  }
  worker->WaitUntilUnfinished(3);  // at once
  EXPECT_EQ(finished, 0);
  gates[0].set_value();
  worker->WaitUntilUnfinished(2);
  EXPECT_EQ(finished, 1);
  gates[1].set_value();
  worker->WaitUntilUnfinished(0);
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], threads[0]);
  EXPECT_EQ(threads[2], threads[0]);
}

// Signals sent to the process are left to the run's own thread, whose own
// mask starting the worker's thread does not change.
TEST(WorkerTest, TakesNoSignalsMeantForTheProcess) {
  sigset_t before, after, in_job;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  const std::unique_ptr<Worker> worker = MakeWorker();
  worker->Start([&] { pthread_sigmask(SIG_SETMASK, nullptr, &in_job); });
  worker->WaitUntilUnfinished(0);
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int signal_number :
       {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(signal_number);
    EXPECT_EQ(sigismember(&in_job, signal_number), 1);
    EXPECT_EQ(sigismember(&after, signal_number),
              sigismember(&before, signal_number));
  }
}

// The threads of this process, as the system lists them.
std::size_t ThreadCount() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

// A worker starts its thread with its first job, so that a run with
// nothing to write behind has none, and the thread ends with the worker.
TEST(WorkerTest, StartsItsThreadWithTheFirstJob) {
  const std::size_t alone = ThreadCount();
  {
    const std::unique_ptr<Worker> worker = MakeWorker();
    EXPECT_EQ(ThreadCount(), alone);
    worker->Start([] {});
    worker->WaitUntilUnfinished(0);
    EXPECT_EQ(ThreadCount(), alone + 1);
  }
  // A joined thread is still listed until the system has finished its
  // exit, a moment after the join returns.
  EXPECT_TRUE(
      vunda_test::PollUntil([&] { return ThreadCount() == alone; }, 2000))
      << ThreadCount() << " threads, " << alone << " before";
}

// A worker that goes away first finishes the jobs it was given.
TEST(WorkerTest, FinishesItsJobsBeforeItGoes) {
  std::atomic<int> done{0};
  {
    const std::unique_ptr<Worker> worker = MakeWorker();
    for (int job = 0; job < 3; ++job) {
      worker->Start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++done;
      });
    }
  }
  EXPECT_EQ(done, 3);
}

}  // namespace
}  // namespace vunda
