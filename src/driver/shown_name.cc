#include "driver/shown_name.h"

#include <cstdio>
#include <optional>

#include "platform/wide_text.h"

namespace vunda {

namespace {

// The length of the UTF-8 sequence that starts `text` when it is a
// well-formed one of a character that can be shown: no control character,
// C1 control or surrogate; none otherwise.
std::optional<std::size_t> PrintableSequence(std::string_view text) {
  const std::optional<Utf8Sequence> sequence = FirstUtf8Sequence(text);
  if (!sequence)
    return std::nullopt;
  const char32_t point = sequence->point;
  const bool control = point < 0x20 || (point >= 0x7f && point <= 0x9f);
  const bool surrogate = point >= 0xd800 && point <= 0xdfff;
  if (control || surrogate)
    return std::nullopt;
  return sequence->length;
}

bool AllPrintable(std::string_view name) {
  while (!name.empty()) {
    const std::optional<std::size_t> length = PrintableSequence(name);
    if (!length)
      return false;
    name.remove_prefix(*length);
  }
  return true;
}

// The escape of one byte inside $'...'.
std::string Escaped(unsigned char byte) {
  switch (byte) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    case 0x1b:
      return "\\e";
    default:
      break;
  }
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  return hex;
}

}  // namespace

std::string ShownName(std::string_view name) {
  if (AllPrintable(name))
    return std::string(name);
  std::string shown = "$'";
  while (!name.empty()) {
    const std::optional<std::size_t> length = PrintableSequence(name);
    if (!length) {
      shown += Escaped(static_cast<unsigned char>(name[0]));
      name.remove_prefix(1);
      continue;
    }
    if (name[0] == '\'' || name[0] == '\\')
      shown += '\\';
    shown.append(name.substr(0, *length));
    name.remove_prefix(*length);
  }
  return shown + "'";
}

std::string QuotedName(std::string_view name) {
  return AllPrintable(name) ? "'" + std::string(name) + "'" : ShownName(name);
}

}  // namespace vunda
