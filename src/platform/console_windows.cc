#include <windows.h>

#include "platform/break_event_windows.h"
#include "platform/console.h"
#include "platform/console_mode_windows.h"
#include "platform/key_event.h"
#include "platform/process.h"

namespace vunda {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

}  // namespace

// The console itself, not standard output or input; without a console,
// text goes to standard error.
TerminalConsole::TerminalConsole() {
  HANDLE screen = OpenConsole(L"CONOUT$");
  HANDLE keyboard = OpenConsole(L"CONIN$");
  if (screen == INVALID_HANDLE_VALUE || keyboard == INVALID_HANDLE_VALUE) {
    if (screen != INVALID_HANDLE_VALUE)
      CloseHandle(screen);
    if (keyboard != INVALID_HANDLE_VALUE)
      CloseHandle(keyboard);
    screen = keyboard = INVALID_HANDLE_VALUE;
  }
  screen_ = reinterpret_cast<std::intptr_t>(screen);
  keyboard_ = reinterpret_cast<std::intptr_t>(keyboard);
}

TerminalConsole::~TerminalConsole() {
  if (AsHandle(screen_) != INVALID_HANDLE_VALUE) {
    CloseHandle(AsHandle(screen_));
    CloseHandle(AsHandle(keyboard_));
  }
}

void TerminalConsole::Write(std::string_view text) {
  HANDLE screen = AsHandle(screen_);
  if (screen == INVALID_HANDLE_VALUE)
    screen = GetStdHandle(STD_ERROR_HANDLE);
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(screen, text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr) ||
        written == 0)
      return;  // nowhere left to show it
    text.remove_prefix(written);
  }
}

bool TerminalConsole::WaitForKey() {
  HANDLE keyboard = AsHandle(keyboard_);
  if (keyboard == INVALID_HANDLE_VALUE || !EnterKeyMode(keyboard))
    return !BreakNoted();
  HANDLE wake[] = {keyboard, BreakEvent()};
  bool pressed = false;
  while (!pressed && !BreakNoted()) {
    if (WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0)
      break;
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(keyboard, &record, 1, &read) || read == 0)
      break;
    if (record.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      pressed = EndsKeyWait(
          {key.bKeyDown != 0, key.wVirtualKeyCode, key.uChar.UnicodeChar});
    }
  }
  LeaveKeyMode();
  return pressed || !BreakNoted();
}

void TerminalConsole::DiscardTypedAhead() {
  if (AsHandle(keyboard_) != INVALID_HANDLE_VALUE)
    FlushConsoleInputBuffer(AsHandle(keyboard_));
}

}  // namespace vunda
