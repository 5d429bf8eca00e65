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
#include "platform/wide_text.h"

namespace vunda {

void PrepareProcess(int interrupt_status) {
  RouteBreakKeys(interrupt_status);
  // A device fault fails the call at once instead of asking the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The I/O stop's report ends in CR LF as written, not CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
}

// The arguments come from the UTF-16 command line, so that names outside
// the ANSI code page survive, as WTF-8, so that a lone surrogate does too;
// the file layer turns them back into the same UTF-16.
std::vector<std::string> ProcessArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) {
    const std::wstring_view arg(wide[i]);
    args.push_back(Wtf8FromUtf16(std::u16string(arg.begin(), arg.end())));
  }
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
