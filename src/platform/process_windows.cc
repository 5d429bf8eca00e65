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
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/wide_text.h"

namespace vunda {

void PrepareProcess(int interrupt_status) {
  RouteBreakKeys(interrupt_status);
  // A device fault fails the call at once instead of asking the user.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The I/O stop's report ends in CR LF as written, not CR CR LF, and
  // WriteText ends the lines of other text itself.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// A console shows wide characters whatever its code page; a file or pipe
// gets UTF-8, which every part of the text already is, system words
// included, with the line ends of Windows text.
bool WriteText(std::FILE* stream, std::string_view text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n')
      lines += '\r';
    lines += c;
  }
  std::fflush(stream);
  const HANDLE handle =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::optional<std::u16string> wide = Utf16FromWtf8(lines);
    if (wide) {
      DWORD written = 0;
      return WriteConsoleW(handle, wide->data(), DWORD(wide->size()), &written,
                           nullptr) &&
             written == wide->size();
    }
  }
  return std::fwrite(lines.data(), 1, lines.size(), stream) == lines.size() &&
         std::fflush(stream) == 0;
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
