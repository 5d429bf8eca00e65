#ifndef VUNDA_PLATFORM_KEY_SEQUENCE_H_
#define VUNDA_PLATFORM_KEY_SEQUENCE_H_

#include <string_view>

namespace vunda {

// True while `bytes`, the start of what a terminal sent for one key press,
// is the beginning of a longer sequence for that same key: the escape
// sequence of a cursor or function key, or a multi-byte UTF-8 character.
// The key wait reads on while this holds, so that no byte of the key is
// left behind for the shell.
bool KeySequenceIncomplete(std::string_view bytes);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_KEY_SEQUENCE_H_
