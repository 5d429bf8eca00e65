#ifndef VUNDA_PLATFORM_CONSOLE_H_
#define VUNDA_PLATFORM_CONSOLE_H_

// The terminal or console a run is started from, and the break keys that
// reach the run through it. Nothing here fails in a way the run could act
// on: text with nowhere to go is dropped, and a key wait without a
// keyboard ends at once.

#include <cstdint>
#include <string_view>

namespace vunda {

// Where the failure notice appears and its key is read: the terminal the
// process runs at, reached directly rather than through standard output
// and input. Tests put a fake in its place, which raises breaks at will.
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

  // True once the break key (Ctrl-Break, or what stands for it) has been
  // pressed since the run began.
  virtual bool BreakNoted() = 0;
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
  bool BreakNoted() override;

 private:
  // The platform's handles of the terminal's screen and keyboard (the
  // same one where the platform has a single handle), or -1 for none.
  std::intptr_t screen_;
  std::intptr_t keyboard_;
};

// Holds the console interrupt (Ctrl-C) from HoldInterrupt to
// ReleaseInterrupt, around steps that must not be cut apart: one that comes
// meanwhile ends the process, as it would have, only at ReleaseInterrupt.
void HoldInterrupt();
void ReleaseInterrupt();

// Routes the break keys to this console: the break key (or what stands
// for it) only notes a break, the interrupt (Ctrl-C) ends the process at
// once with `interrupt_status`, and whatever ends the process puts the
// terminal's or console's mode back first. Signals that the caller set to
// be ignored stay ignored. Called once, by PrepareProcess.
void RouteBreakKeys(int interrupt_status);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_CONSOLE_H_
