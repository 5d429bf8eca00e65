#include "platform/terminal_mode_posix.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace vunda {

namespace {

struct termios g_saved;
volatile sig_atomic_t g_fd = -1;

}  // namespace

bool EnterKeyMode(int fd) {
  struct termios mode;
  if (tcgetattr(fd, &g_saved) != 0)
    return false;
  mode = g_saved;
  // One byte at a time, unechoed; Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q and Ctrl-V
  // become ordinary keys, while the quit key still signals.
  mode.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  mode.c_iflag &= ~(IXON | IXOFF);
  mode.c_cc[VINTR] = _POSIX_VDISABLE;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  g_fd = fd;
  // TCSANOW keeps the keys typed ahead.
  if (tcsetattr(fd, TCSANOW, &mode) != 0) {
    g_fd = -1;
    return false;
  }
  return true;
}

void LeaveKeyMode() {
  const int fd = g_fd;
  if (fd < 0)
    return;
  tcsetattr(fd, TCSANOW, &g_saved);
  g_fd = -1;
}

}  // namespace vunda
