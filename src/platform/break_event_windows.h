#ifndef VUNDA_PLATFORM_BREAK_EVENT_WINDOWS_H_
#define VUNDA_PLATFORM_BREAK_EVENT_WINDOWS_H_

#include <windows.h>

namespace vunda {

// Signalled once Ctrl-Break has been noted, so the key wait can wake up.
HANDLE BreakEvent();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_BREAK_EVENT_WINDOWS_H_
