#ifndef VUNDA_PLATFORM_TERMINAL_MODE_POSIX_H_
#define VUNDA_PLATFORM_TERMINAL_MODE_POSIX_H_

// The terminal settings that the key wait changes, kept where a signal
// handler can put them back before the process ends or stops.

namespace vunda {

// Switches `fd` to single-key input for the key wait; false if it cannot.
bool EnterKeyMode(int fd);

// Puts back the settings that EnterKeyMode replaced. Async-signal-safe.
void LeaveKeyMode();

// While the process is stopped during the key wait, the terminal has its
// own settings; key mode returns when it goes on. Async-signal-safe; both
// do nothing outside the key wait.
void SuspendKeyMode();
void ResumeKeyMode();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_TERMINAL_MODE_POSIX_H_
