#ifndef VUNDA_PLATFORM_PROCESS_H_
#define VUNDA_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

namespace vunda {

// Sets the process up for a run: the quit key (standing for Ctrl-Break)
// only notes a break, the interrupt (Ctrl-C) ends the process at once with
// `interrupt_status`, a failing write reports an error rather than end the
// process, and standard output passes bytes unchanged. Signals that the
// caller set to be ignored stay ignored, and closed standard descriptors
// are opened on the null device, so that no file the run opens takes
// their place.
void PrepareProcess(int interrupt_status);

// The command-line arguments after the program name, as UTF-8 text where
// the platform has a text encoding of its own.
std::vector<std::string> ProcessArguments(int argc, char** argv);

// True once the quit key has been pressed.
bool BreakNoted();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_PROCESS_H_
