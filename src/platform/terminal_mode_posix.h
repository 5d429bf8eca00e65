#ifndef VUNDA_PLATFORM_TERMINAL_MODE_POSIX_H_
#define VUNDA_PLATFORM_TERMINAL_MODE_POSIX_H_

// The terminal settings that the key wait changes, kept where a signal
// handler can put them back before the process ends.

namespace vunda {

// Switches `fd` to single-key input for the key wait; false if it cannot.
bool EnterKeyMode(int fd);

// Puts back the settings that EnterKeyMode replaced. Async-signal-safe.
void LeaveKeyMode();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_TERMINAL_MODE_POSIX_H_
