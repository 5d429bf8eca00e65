#ifndef VUNDA_PLATFORM_KEY_EVENT_H_
#define VUNDA_PLATFORM_KEY_EVENT_H_

#include <cstdint>

namespace vunda {

// One keyboard event of a console that reports key presses as events
// rather than bytes.
struct KeyEvent {
  bool key_down = false;
  std::uint16_t virtual_key = 0;
  std::uint32_t character = 0;  // 0 for keys that type nothing
};

// True when `event` ends the key wait: a key going down that types a
// character, or a function, cursor or other key of its own. Shift, Ctrl,
// Alt, the Windows keys and the lock keys alone do not, nor does a key
// coming up.
bool EndsKeyWait(const KeyEvent& event);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_KEY_EVENT_H_
