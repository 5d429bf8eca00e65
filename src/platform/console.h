#ifndef VUNDA_PLATFORM_CONSOLE_H_
#define VUNDA_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string_view>

namespace vunda {

// Where the failure notice appears and its key is read: the terminal the
// process runs at, reached directly rather than through standard output
// and input. Tests put a fake in its place.
class Console {
 public:
  virtual ~Console() = default;

  virtual void Write(std::string_view text) = 0;

  // Waits for one key press: not echoed, no Enter needed, keys typed ahead
  // count, and Ctrl-C is an ordinary key. Returns false when a break ended
  // the wait instead.
  virtual bool WaitForKey() = 0;

  // Drops the keys typed ahead and not yet read.
  virtual void DiscardTypedAhead() = 0;
};

// The controlling terminal; without one, text goes to standard error and
// nothing waits for a key.
class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Write(std::string_view text) override;
  bool WaitForKey() override;
  void DiscardTypedAhead() override;

 private:
  // The platform's handles of the terminal's screen and keyboard (the
  // same one where the platform has a single handle), or -1 for none.
  std::intptr_t screen_;
  std::intptr_t keyboard_;
};

}  // namespace vunda

#endif  // VUNDA_PLATFORM_CONSOLE_H_
