#ifndef VUNDA_DRIVER_FAILURE_SCREEN_H_
#define VUNDA_DRIVER_FAILURE_SCREEN_H_

namespace vunda {

class Console;

// The one notice for every failure the run checks (no input name, a file
// that cannot be opened, created or put in place): three lines on the
// terminal, a wait for one key, and the exit status to end with. It never
// says which step failed.
int ShowFailureScreen(Console* console);

}  // namespace vunda

#endif  // VUNDA_DRIVER_FAILURE_SCREEN_H_
