#ifndef VUNDA_PLATFORM_CONSOLE_MODE_WINDOWS_H_
#define VUNDA_PLATFORM_CONSOLE_MODE_WINDOWS_H_

// The console input mode that the key wait changes, kept where the console
// control handler can put it back before the process ends.

#include <windows.h>

namespace vunda {

// Switches `keyboard` to raw key events for the key wait (Ctrl-C becomes
// an ordinary key); false if it cannot.
bool EnterKeyMode(HANDLE keyboard);

// Puts back the mode that EnterKeyMode replaced. Safe from any thread.
void LeaveKeyMode();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_CONSOLE_MODE_WINDOWS_H_
