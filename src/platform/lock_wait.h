#ifndef VUNDA_PLATFORM_LOCK_WAIT_H_
#define VUNDA_PLATFORM_LOCK_WAIT_H_

// Whom a run waits for, and how long: the one rule that every platform
// applies each time it finds a file it wants held by someone else. A run
// waits only where the wait can end with the file free: for a run, which
// is always working, and never for a holder it cannot tell from one.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vunda {

// A file held under a reader's lock, which may be any program's, for as
// long as a run waits for such a lock (about ten seconds).
inline constexpr int kLockedByAnotherProgram = -2;
// A file held by a program that shows no sign of a run, for about a
// second: it is no run, and never waited for.
inline constexpr int kHeldOpenByAnotherProgram = -3;
// A held temp file that showed no progress for about ten seconds.
inline constexpr int kMakesNoProgress = -4;

// Who holds the file a run waits for. Runs hold a writer's lock on every
// file they write (on Windows, their mark), which only a process that may
// write the file can hold; a reader's lock may be any program's. A holder
// that shows no sign of a run at all (Unmarked) may be a run a moment
// before its sign or after it, but no longer.
enum class LockHolder { Writer, Reader, Unmarked };

// Told when a run begins to wait for the file `name`, and when it has
// waited about a second for the lock that `holder` holds on it, once a
// wait; the wait goes on.
class LockWaitReport {
 public:
  virtual ~LockWaitReport() = default;
  virtual void WaitBegins(const std::string& name) = 0;
  virtual void StillWaiting(const std::string& name, LockHolder holder) = 0;
};

// What a held file shows of its holder's work: a run that writes a file
// moves its size or its change time.
struct FileProgress {
  std::uint64_t size = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileProgress&) const = default;
};

// How long a file may be held before the run gives up on it.
enum class Patience {
  // A named output or an in-place input, which a run may hold as long as
  // its input takes to arrive (a pipe, a terminal): a writer's lock is
  // waited for as long as it is held.
  WhileHeld,
  // A temp file, which a run holds only while it writes, flushes and
  // renames it without a pause: waited for only while it shows progress.
  WhileProgressing,
};

// One wait for one file, asked each time the file is found held.
class LockWait {
 public:
  using Clock = std::chrono::steady_clock;

  LockWait(std::string name, LockWaitReport* report, Patience patience);

  // The file was found held by `holder` at `now`, showing `progress` where
  // it can be seen. 0 while the wait goes on (after Pause()), else the
  // error that ends it: kHeldOpenByAnotherProgram for a holder unmarked
  // for a second, kLockedByAnotherProgram for a reader's lock held ten
  // seconds, kMakesNoProgress for a temp file that showed no progress for
  // ten.
  int Held(LockHolder holder, std::optional<FileProgress> progress,
           Clock::time_point now);

  // How long to sleep before the next try: briefly at first, since most
  // waits are short, then less often.
  Clock::duration Pause() const;

 private:
  std::string name_;
  LockWaitReport* report_;
  Patience patience_;
  std::optional<Clock::time_point> started_;
  std::optional<Clock::time_point> unmarked_since_;
  Clock::time_point last_progress_at_;
  std::optional<FileProgress> last_progress_;
  bool said_ = false;
};

}  // namespace vunda

#endif  // VUNDA_PLATFORM_LOCK_WAIT_H_
