#include <fcntl.h>
#include <io.h>
// windows.h must come before the other Windows headers.
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cstdio>

#include "platform/break_event_windows.h"
#include "platform/console_mode_windows.h"
#include "platform/process.h"

namespace vunda {

namespace {

std::atomic<bool> g_break_noted{false};
HANDLE g_break_event = nullptr;
UINT g_interrupt_status = 1;

// Runs on a thread of its own when the console reports a control event.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_BREAK_EVENT:
      g_break_noted = true;
      SetEvent(g_break_event);
      return TRUE;
    case CTRL_C_EVENT:
      LeaveKeyMode();
      ExitProcess(g_interrupt_status);
    default:
      LeaveKeyMode();
      return FALSE;  // closing or logging off: the default handler ends us
  }
}

std::string Utf8(const wchar_t* text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return {};
  std::string out(size - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

void PrepareProcess(int interrupt_status) {
  g_interrupt_status = interrupt_status;
  g_break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  // A device fault fails the call at once instead of asking the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The I/O stop's report ends in CR LF as written, not CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
}

// The arguments come from the UTF-16 command line, so that names outside
// the ANSI code page survive; the file layer turns them back into UTF-16.
std::vector<std::string> ProcessArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i)
    args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

bool BreakNoted() { return g_break_noted; }

HANDLE BreakEvent() { return g_break_event; }

}  // namespace vunda
