// The console on Windows: CONOUT$ and CONIN$, their key-event mode for
// the key wait, and the console control handler that notes Ctrl-Break and
// ends the process on Ctrl-C, which must put the console mode back.

// windows.h must come before the other Windows headers, which the
// formatter would otherwise sort ahead of it.
// clang-format off
#include <windows.h>
// clang-format on

#include <atomic>
#include <cstdio>

#include "platform/console.h"
#include "platform/key_input.h"

namespace vunda {

namespace {

// The console input mode that the key wait changes, kept where the console
// control handler can put it back before the process ends.
HANDLE g_keyboard = INVALID_HANDLE_VALUE;
DWORD g_saved_mode = 0;
std::atomic<bool> g_changed{false};

// Switches `keyboard` to raw key events for the key wait (Ctrl-C becomes
// an ordinary key); false if it cannot.
bool EnterKeyMode(HANDLE keyboard) {
  if (!GetConsoleMode(keyboard, &g_saved_mode))
    return false;
  const DWORD mode =
      g_saved_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT |
                                         ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  g_keyboard = keyboard;
  if (!SetConsoleMode(keyboard, mode))
    return false;
  g_changed = true;
  return true;
}

// Puts back the mode that EnterKeyMode replaced. Safe from any thread.
void LeaveKeyMode() {
  if (g_changed.exchange(false))
    SetConsoleMode(g_keyboard, g_saved_mode);
}

std::atomic<bool> g_break_noted{false};
HANDLE g_break_event = nullptr;
UINT g_interrupt_status = 1;
std::atomic<bool> g_interrupt_held{false};
std::atomic<bool> g_interrupt_pending{false};

[[noreturn]] void EndByInterrupt() {
  LeaveKeyMode();
  ExitProcess(g_interrupt_status);
}

// Runs on a thread of its own when the console reports a control event.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      g_break_noted = true;
      SetEvent(g_break_event);
      return TRUE;
    case CTRL_C_EVENT:
      g_interrupt_pending = true;
      if (g_interrupt_held)
        return TRUE;
      EndByInterrupt();
    default:
      LeaveKeyMode();
      return FALSE;  // closing or logging off: the default handler ends us
  }
}

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

// True when a user can see the console's window: it has one (a parent's
// CREATE_NO_WINDOW gives none), the window is not hidden (SW_HIDE), and
// the window station it lies on is one a user sees (a service's or a
// scheduled task's is not).
bool ConsoleSeen() {
  const HWND window = GetConsoleWindow();
  USEROBJECTFLAGS station{};
  return window && IsWindowVisible(window) &&
         GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS,
                                   &station, sizeof station, nullptr) &&
         (station.dwFlags & WSF_VISIBLE);
}

}  // namespace

void HoldInterrupt() { g_interrupt_held = true; }

void ReleaseInterrupt() {
  g_interrupt_held = false;
  if (g_interrupt_pending)
    EndByInterrupt();
}

void RouteBreakKeys(int interrupt_status) {
  g_interrupt_status = interrupt_status;
  g_break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// The console itself, not standard output or input; without a console,
// text goes to standard error. A console nobody sees is one nobody types
// at either: no console, so that nothing waits for a key.
TerminalConsole::TerminalConsole() {
  HANDLE screen = OpenConsole(L"CONOUT$");
  HANDLE keyboard = OpenConsole(L"CONIN$");
  if (screen == INVALID_HANDLE_VALUE || keyboard == INVALID_HANDLE_VALUE ||
      !ConsoleSeen()) {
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
    return !g_break_noted;
  HANDLE wake[] = {keyboard, g_break_event};
  bool pressed = false;
  while (!pressed && !g_break_noted) {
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
  return pressed || !g_break_noted;
}

bool TerminalConsole::BreakNoted() { return g_break_noted; }

void TerminalConsole::DiscardTypedAhead() {
  if (AsHandle(keyboard_) != INVALID_HANDLE_VALUE)
    FlushConsoleInputBuffer(AsHandle(keyboard_));
}

}  // namespace vunda
