// The process on Windows: its arguments from the UTF-16 command line, the
// device faults that fail a call rather than ask the user, and standard
// output in binary mode.

// windows.h must come before the other Windows headers, which the
// formatter would otherwise sort ahead of it.
// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>

#include "platform/console.h"
#include "platform/process.h"

namespace vunda {

namespace {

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
  RouteBreakKeys(interrupt_status);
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

PlatformWords HelpWords() {
  return {"for %f in (*.lst) do vunda \"%f\"", "the console",
          "the Windows error number",
          "Ctrl-Break lets the run finish first, Ctrl-C ends it at once",
          "vunda.txt, beside vunda.exe"};
}

}  // namespace vunda
