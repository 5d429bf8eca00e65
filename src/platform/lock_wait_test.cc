#include "platform/lock_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vunda {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = LockWait::Clock;

// What a wait told: "begins NAME" and "waiting NAME writer|reader".
class RecordingReport : public LockWaitReport {
 public:
  void WaitBegins(const std::string& name) override {
    said.push_back("begins " + name);
  }
  void StillWaiting(const std::string& name, LockHolder holder) override {
    said.push_back("waiting " + name +
                   (holder == LockHolder::Writer ? " writer" : " reader"));
  }
  std::vector<std::string> said;
};

const Clock::time_point kStart = Clock::now();

// A run waits for another run's writer's lock on a named output as long as
// it is held, an hour or more, and says so once, after about a second.
TEST(LockWaitTest, WritersLockIsWaitedForAsLongAsItIsHeld) {
  RecordingReport report;
  LockWait wait("out.lst", &report, Patience::WhileHeld);
  EXPECT_EQ(wait.Held(LockHolder::Writer, std::nullopt, kStart), 0);
  EXPECT_EQ(
      wait.Held(LockHolder::Writer, std::nullopt, kStart + milliseconds(900)),
      0);
  EXPECT_EQ(report.said, std::vector<std::string>{"begins out.lst"});
  for (const auto waited : {seconds(1), seconds(11), seconds(3600)})
    EXPECT_EQ(wait.Held(LockHolder::Writer, std::nullopt, kStart + waited), 0);
  EXPECT_EQ(report.said, (std::vector<std::string>{"begins out.lst",
                                                   "waiting out.lst writer"}));
}

// A reader's lock may be anyone's: ten seconds at most.
TEST(LockWaitTest, ReadersLockIsWaitedForTenSecondsAtMost) {
  for (const Patience patience :
       {Patience::WhileHeld, Patience::WhileProgressing}) {
    RecordingReport report;
    LockWait wait("a.lst", &report, patience);
    std::uint64_t size = 0;
    for (auto waited = milliseconds(0); waited < seconds(10);
         waited += milliseconds(500))
      EXPECT_EQ(wait.Held(LockHolder::Reader, FileProgress{++size, 0},
                          kStart + waited),
                0);
    EXPECT_EQ(wait.Held(LockHolder::Reader, FileProgress{++size, 0},
                        kStart + seconds(10)),
              kLockedByAnotherProgram);
    EXPECT_EQ(report.said, (std::vector<std::string>{"begins a.lst",
                                                     "waiting a.lst reader"}));
  }
}

// A run holds its temp file only while it writes it: the wait goes on
// while the file grows or its change time moves, and ends ten seconds
// after the last sign of progress.
TEST(LockWaitTest, TempFileIsWaitedForWhileItShowsProgress) {
  RecordingReport report;
  LockWait wait("vunda.tmp", &report, Patience::WhileProgressing);
  auto now = kStart;
  for (std::uint64_t step = 0; step < 12; ++step, now += seconds(5)) {
    const FileProgress progress{step / 2, std::int64_t(step % 2)};
    EXPECT_EQ(wait.Held(LockHolder::Writer, progress, now), 0) << step;
  }
  const FileProgress still{6, 0};
  EXPECT_EQ(wait.Held(LockHolder::Writer, still, now), 0);
  EXPECT_EQ(wait.Held(LockHolder::Writer, still, now + milliseconds(9900)), 0);
  EXPECT_EQ(wait.Held(LockHolder::Writer, still, now + seconds(10)),
            kMakesNoProgress);
}

// A holder whose file cannot be seen shows no progress either.
TEST(LockWaitTest, TempFileThatCannotBeSeenShowsNoProgress) {
  RecordingReport report;
  LockWait wait("vunda.tmp", &report, Patience::WhileProgressing);
  EXPECT_EQ(wait.Held(LockHolder::Writer, std::nullopt, kStart), 0);
  EXPECT_EQ(wait.Held(LockHolder::Writer, std::nullopt, kStart + seconds(10)),
            kMakesNoProgress);
}

// A holder with no sign of a run may be a run a moment before it marks
// the file or after it lets go; one that stays unmarked for a second is
// another program, and the wait ends. A sign in between starts it anew.
TEST(LockWaitTest, UnmarkedHolderIsAnotherProgramAfterASecond) {
  RecordingReport report;
  LockWait wait("out.lst", &report, Patience::WhileHeld);
  EXPECT_EQ(wait.Held(LockHolder::Unmarked, std::nullopt, kStart), 0);
  EXPECT_EQ(
      wait.Held(LockHolder::Writer, std::nullopt, kStart + milliseconds(900)),
      0);
  EXPECT_EQ(wait.Held(LockHolder::Unmarked, std::nullopt,
                      kStart + milliseconds(1000)),
            0);
  EXPECT_EQ(wait.Held(LockHolder::Unmarked, std::nullopt,
                      kStart + milliseconds(1900)),
            0);
  EXPECT_EQ(wait.Held(LockHolder::Unmarked, std::nullopt,
                      kStart + milliseconds(2000)),
            kHeldOpenByAnotherProgram);
}

}  // namespace
}  // namespace vunda
