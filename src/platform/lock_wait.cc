#include "platform/lock_wait.h"

#include <utility>

namespace vunda {

namespace {

// How long a run waits before it says so, and for a holder to show a
// run's sign; how long at most it waits for a lock that a mere reader may
// hold, or for a temp file that shows no progress; how often it tries, at
// first and then.
constexpr auto kQuietWait = std::chrono::seconds(1);
constexpr auto kLongestUnmarkedHold = std::chrono::seconds(1);
constexpr auto kLongestFruitlessWait = std::chrono::seconds(10);
constexpr auto kQuietRetry = std::chrono::milliseconds(10);
constexpr auto kPatientRetry = std::chrono::milliseconds(50);

}  // namespace

LockWait::LockWait(std::string name, LockWaitReport* report, Patience patience)
    : name_(std::move(name)), report_(report), patience_(patience) {}

int LockWait::Held(LockHolder holder, std::optional<FileProgress> progress,
                   Clock::time_point now) {
  if (!started_) {
    started_ = last_progress_at_ = now;
    last_progress_ = progress;
    report_->WaitBegins(name_);
  }
  if (progress != last_progress_) {
    last_progress_ = progress;
    last_progress_at_ = now;
  }
  if (holder != LockHolder::Unmarked)
    unmarked_since_.reset();
  else if (!unmarked_since_)
    unmarked_since_ = now;
  if (unmarked_since_ && now - *unmarked_since_ >= kLongestUnmarkedHold)
    return kHeldOpenByAnotherProgram;
  if (holder == LockHolder::Reader && now - *started_ >= kLongestFruitlessWait)
    return kLockedByAnotherProgram;
  if (patience_ == Patience::WhileProgressing &&
      now - last_progress_at_ >= kLongestFruitlessWait)
    return kMakesNoProgress;
  if (!said_ && now - *started_ >= kQuietWait) {
    report_->StillWaiting(name_, holder);
    said_ = true;
  }
  return 0;
}

LockWait::Clock::duration LockWait::Pause() const {
  return said_ ? kPatientRetry : kQuietRetry;
}

}  // namespace vunda
