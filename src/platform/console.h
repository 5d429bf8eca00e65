#ifndef VUNDA_PLATFORM_CONSOLE_H_
#define VUNDA_PLATFORM_CONSOLE_H_

#include <string_view>

namespace vunda {

// The screen and keyboard of the terminal the process runs at, reached
// directly rather than through standard output and input. Without a
// terminal, text goes to standard error and nothing waits for a key.
class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Write(std::string_view text);

  // Waits for one key press: not echoed, no Enter needed, keys typed ahead
  // count, and Ctrl-C is an ordinary key. Returns false when a break ended
  // the wait instead, and true at once without a terminal.
  bool WaitForKey();

  // Drops the keys typed ahead and not yet read.
  void DiscardTypedAhead();

 private:
  int terminal_;  // the platform's terminal handle, or -1 for none
};

}  // namespace vunda

#endif  // VUNDA_PLATFORM_CONSOLE_H_
