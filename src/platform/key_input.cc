#include "platform/key_input.h"

#include <cstddef>

namespace vunda {

namespace {

constexpr unsigned char kEscape = 0x1b;

// How many bytes the UTF-8 character that starts with `lead` has.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xc0 && lead < 0xe0)
    return 2;
  if (lead >= 0xe0 && lead < 0xf0)
    return 3;
  if (lead >= 0xf0 && lead < 0xf8)
    return 4;
  return 1;
}

bool Utf8Incomplete(std::string_view bytes) {
  if (bytes.size() >= Utf8Length(bytes[0]))
    return false;
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xc0) != 0x80)
      return false;  // not a continuation: take what came as the key
  }
  return true;
}

// ESC [ parameters... final byte; the Linux console sends ESC [ [ A for F1.
bool ControlSequenceIncomplete(std::string_view bytes) {
  if (bytes.size() < 3)
    return true;
  if (bytes.size() == 3 && bytes[2] == '[')
    return true;
  const unsigned char last = bytes.back();
  return last < 0x40 || last > 0x7e;
}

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

bool KeySequenceIncomplete(std::string_view bytes) {
  if (bytes.empty())
    return true;
  if (static_cast<unsigned char>(bytes[0]) != kEscape)
    return Utf8Incomplete(bytes);
  if (bytes.size() == 1)
    return true;  // a lone Escape key ends when nothing more arrives
  switch (bytes[1]) {
    case '[':
      return ControlSequenceIncomplete(bytes);
    case 'O':
      return bytes.size() < 3;
    default:
      // Alt held with a key: ESC, then that key's own sequence.
      return KeySequenceIncomplete(bytes.substr(1));
  }
}

bool EndsKeyWait(const KeyEvent& event) {
  if (!event.key_down)
    return false;
  return event.character != 0 || !IsModifier(event.virtual_key);
}

}  // namespace vunda
