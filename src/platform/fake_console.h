#ifndef VUNDA_PLATFORM_FAKE_CONSOLE_H_
#define VUNDA_PLATFORM_FAKE_CONSOLE_H_

// A console for tests: it records the screen, answers every key wait at
// once, and raises a break at the moment a test chooses.

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vunda {

class FakeConsole : public Console {
 public:
  // When the break key is pressed: never, before the run begins, while the
  // first text reaches the screen, or during the key wait.
  enum class BreakAt { Never, Start, FirstWrite, KeyWait };

  // With `locks_held`, the files a run holds locked (FakeFileSystem's
  // `held`), notes whether it held any during a key wait.
  explicit FakeConsole(BreakAt break_at = BreakAt::Never,
                       const std::vector<std::string>* locks_held = nullptr)
      : break_at_(break_at),
        break_noted_(break_at == BreakAt::Start),
        locks_held_(locks_held) {}

  void Write(std::string_view text) override {
    screen.append(text);
    break_noted_ |= break_at_ == BreakAt::FirstWrite;
  }

  bool WaitForKey() override {
    ++key_waits;
    waited_holding_lock |= locks_held_ && !locks_held_->empty();
    if (break_at_ != BreakAt::KeyWait)
      return true;
    break_noted_ = true;
    return false;
  }

  void DiscardTypedAhead() override { ++discards; }

  bool BreakNoted() override { return break_noted_; }

  std::string screen;
  int key_waits = 0;
  int discards = 0;
  bool waited_holding_lock = false;

 private:
  BreakAt break_at_;
  bool break_noted_;
  const std::vector<std::string>* locks_held_;
};

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FAKE_CONSOLE_H_
