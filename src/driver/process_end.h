#ifndef VUNDA_DRIVER_PROCESS_END_H_
#define VUNDA_DRIVER_PROCESS_END_H_

namespace vunda {

class Console;

// Exit status after the failure notice.
inline constexpr int kFailureStatus = 1;

// Acts on a noted break: drops the keys typed ahead, shows "^C" and returns
// the break's exit status.
int ActOnBreak(Console* console);

// The exit status with which the process ends: `status`, unless a break
// was noted, which is acted on now.
int EndProcess(Console* console, int status);

}  // namespace vunda

#endif  // VUNDA_DRIVER_PROCESS_END_H_
