#include "platform/key_event.h"

namespace vunda {

namespace {

// Virtual-key codes of keys that only modify or toggle other keys.
bool IsModifier(std::uint16_t key) {
  switch (key) {
    case 0x10:  // Shift
    case 0x11:  // Ctrl
    case 0x12:  // Alt
    case 0x14:  // Caps Lock
    case 0x5b:  // left Windows key
    case 0x5c:  // right Windows key
    case 0x90:  // Num Lock
    case 0x91:  // Scroll Lock
    case 0xa0:  // left and right Shift, Ctrl, Alt
    case 0xa1:
    case 0xa2:
    case 0xa3:
    case 0xa4:
    case 0xa5:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool EndsKeyWait(const KeyEvent& event) {
  if (!event.key_down)
    return false;
  return event.character != 0 || !IsModifier(event.virtual_key);
}

}  // namespace vunda
