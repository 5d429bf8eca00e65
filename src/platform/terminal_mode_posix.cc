#include "platform/terminal_mode_posix.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace vunda {

namespace {

struct termios g_saved;
struct termios g_key_mode;
volatile sig_atomic_t g_fd = -1;

}  // namespace

bool EnterKeyMode(int fd) {
  if (tcgetattr(fd, &g_saved) != 0)
    return false;
  g_key_mode = g_saved;
  // One byte at a time, unechoed; Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q and Ctrl-V
  // become ordinary keys, while the quit key still signals.
  g_key_mode.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  g_key_mode.c_iflag &= ~(IXON | IXOFF);
  g_key_mode.c_cc[VINTR] = _POSIX_VDISABLE;
  g_key_mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  g_key_mode.c_cc[VMIN] = 1;
  g_key_mode.c_cc[VTIME] = 0;
  g_fd = fd;
  // TCSANOW keeps the keys typed ahead.
  if (tcsetattr(fd, TCSANOW, &g_key_mode) != 0) {
    g_fd = -1;
    return false;
  }
  return true;
}

void LeaveKeyMode() {
  SuspendKeyMode();
  g_fd = -1;
}

void SuspendKeyMode() {
  const int fd = g_fd;
  if (fd >= 0)
    tcsetattr(fd, TCSANOW, &g_saved);
}

void ResumeKeyMode() {
  const int fd = g_fd;
  if (fd >= 0)
    tcsetattr(fd, TCSANOW, &g_key_mode);
}

}  // namespace vunda
