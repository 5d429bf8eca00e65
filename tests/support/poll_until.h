#ifndef VUNDA_TESTS_SUPPORT_POLL_UNTIL_H_
#define VUNDA_TESTS_SUPPORT_POLL_UNTIL_H_

// Waits for what another process or thread does, where it has no way to
// say that it is done: a file written, a file held open, a thread gone.

#include <chrono>
#include <thread>

namespace vunda_test {

// Tries `condition` up to `attempts` times, 5 ms apart; true once it
// holds.
template <typename Condition>
bool PollUntil(Condition condition, int attempts = 4000) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace vunda_test

#endif  // VUNDA_TESTS_SUPPORT_POLL_UNTIL_H_
