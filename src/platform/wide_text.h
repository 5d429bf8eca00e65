#ifndef VUNDA_PLATFORM_WIDE_TEXT_H_
#define VUNDA_PLATFORM_WIDE_TEXT_H_

// Windows names are UTF-16 and may hold what UTF-8 cannot: a lone
// surrogate is a legal character of an NTFS name. Names cross the run as
// WTF-8, UTF-8 that also carries lone surrogates, so that every name
// reaches the file it says and none is changed to U+FFFD on the way.
// Pure, so that it is tested natively.

#include <optional>
#include <string>
#include <string_view>

namespace vunda {

// The UTF-8 sequence that begins `text`: its code point and its length in
// bytes. None where the bytes there are no well-formed sequence (a stray
// or cut one, an overlong form, one past U+10FFFF); a surrogate's counts,
// as WTF-8 carries them.
struct Utf8Sequence {
  char32_t point;
  std::size_t length;
};
std::optional<Utf8Sequence> FirstUtf8Sequence(std::string_view text);

// `wide` as WTF-8: UTF-8, each lone surrogate in the three bytes its code
// point would take.
std::string Wtf8FromUtf16(std::u16string_view wide);

// The UTF-16 of `text`, which Wtf8FromUtf16 gave or a user typed; none
// when it holds a byte sequence that is neither UTF-8 nor a lone
// surrogate's (a name that cannot be carried).
std::optional<std::u16string> Utf16FromWtf8(std::string_view text);

// True when the Windows name `name` names a stream of a file ("a.lst:s",
// "C:\data\a.lst::$DATA") rather than a file: a colon anywhere but after a
// drive letter at the start, past the device and long-path prefixes
// however their slashes are written.
bool NamesAStream(std::u16string_view name);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_WIDE_TEXT_H_
