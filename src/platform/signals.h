#ifndef VUNDA_PLATFORM_SIGNALS_H_
#define VUNDA_PLATFORM_SIGNALS_H_

namespace vunda {

// Exit status after a break key or an interrupt.
inline constexpr int kBreakStatus = 255;

// Routes the platform's break keys: the quit key (standing for Ctrl-Break)
// only notes a break, the interrupt (Ctrl-C) ends the process at once with
// kBreakStatus. Also makes a failing write report an error rather than end
// the process.
void InstallSignalHandlers();

// True once the quit key has been pressed.
bool BreakNoted();

}  // namespace vunda

#endif  // VUNDA_PLATFORM_SIGNALS_H_
