#ifndef VUNDA_PLATFORM_PROCESS_H_
#define VUNDA_PLATFORM_PROCESS_H_

// The process a run is: its arguments, its standard descriptors and the
// signals it inherits, set up once before the run, and the platform's own
// words for the help. Nothing here fails in a way the run could act on.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vunda {

// Sets the process up for a run: the break keys as RouteBreakKeys routes
// them (console.h), a failing write reports an error rather than end the
// process, and standard output passes bytes unchanged. Signals that the
// caller set to be ignored stay ignored, and closed standard descriptors
// are opened on the null device, so that no file the run opens takes
// their place.
void PrepareProcess(int interrupt_status);

// Writes `text`, UTF-8 lines each ended by LF, to `stream`, one of the
// standard streams, as the platform's own tools write text, and flushes
// it: on Windows to a console in its own wide characters, elsewhere as
// UTF-8 with CR LF line ends; on POSIX as it is. False when it could not
// all be written (a full disk, a closed pipe).
bool WriteText(std::FILE* stream, std::string_view text);

// The command-line arguments after the program name, as UTF-8 text where
// the platform has a text encoding of its own (WTF-8 on Windows, which
// carries a name's lone surrogates too).
std::vector<std::string> ProcessArguments(int argc, char** argv);

// What the help says of this platform, in its own words: how to convert
// several files, where the notice appears, what the I/O stop's other codes
// are, which keys break a run, and where the manual is.
struct PlatformWords {
  std::string_view loop;
  std::string_view terminal;
  std::string_view error_numbers;
  std::string_view break_keys;
  std::string_view manual;
};
PlatformWords HelpWords();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_PROCESS_H_
