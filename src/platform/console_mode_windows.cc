/*
 * Saves the keyboard's console mode in globals before changing it, so that another thread can
 * restore it.
 */
#include "platform/console_mode_windows.h"

#include <atomic>

namespace vunda {

namespace {

HANDLE g_keyboard = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;
std::atomic<bool> g_changed{false};

}  // namespace

bool EnterKeyMode(HANDLE keyboard) {
  if (!GetConsoleMode(keyboard, &g_saved_mode))
    return false;
  const DWORD mode =
      g_saved_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT |
                                         ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  g_keyboard = keyboard;
  if (!SetConsoleMode(keyboard, mode))
    return false;
  // Set last: a thread that sees it true also sees the saved handle and mode.
  g_changed = true;
  return true;
}

void LeaveKeyMode() {
  // Of several callers after a change, only the first restores.
  if (g_changed.exchange(false))
    SetConsoleMode(g_keyboard, g_saved_mode);
}

}  // namespace vunda
