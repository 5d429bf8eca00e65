#ifndef VUNDA_PLATFORM_KEY_INPUT_H_
#define VUNDA_PLATFORM_KEY_INPUT_H_

// What the key wait counts as one key press, as pure functions of what the
// terminal or console delivers, so that both platforms' rules are tested
// natively.

#include <cstdint>
#include <string_view>

namespace vunda {

// True while `bytes`, the start of what a terminal sent for one key press,
// is the beginning of a longer sequence for that same key: the escape
// sequence of a cursor or function key, or a multi-byte UTF-8 character.
// The key wait reads on while this holds, so that no byte of the key is
// left behind for the shell.
bool KeySequenceIncomplete(std::string_view bytes);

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

#endif  // VUNDA_PLATFORM_KEY_INPUT_H_
