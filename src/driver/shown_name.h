#ifndef VUNDA_DRIVER_SHOWN_NAME_H_
#define VUNDA_DRIVER_SHOWN_NAME_H_

// File names as the run's lines on standard error show them. A name comes
// from the user or from a directory listing (`find -execdir`), and may hold
// bytes that a terminal takes as commands or that begin a line of their
// own; shown raw, they could rewrite the screen or forge a message.

#include <string>
#include <string_view>

namespace vunda {

// `name` as it is when every byte of it is printable UTF-8; otherwise the
// whole name in the shell's $'...' quoting, with every control byte, C1
// control and byte of invalid UTF-8 escaped (as ls and rm show such
// names), so that it stays on its line and can be pasted back.
std::string ShownName(std::string_view name);

// `name` in a reason: 'name', or the $'...' form.
std::string QuotedName(std::string_view name);

}  // namespace vunda

#endif  // VUNDA_DRIVER_SHOWN_NAME_H_
