#include "driver/shown_name.h"

#include <cstdio>
#include <optional>

namespace vunda {

namespace {

// The length of the UTF-8 sequence that starts `text` when it is a
// well-formed one (no overlong form, no surrogate, nothing past U+10FFFF)
// and no control character; none otherwise.
std::optional<std::size_t> PrintableSequence(std::string_view text) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7f)
    return 1;
  std::size_t length;
  char32_t point;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    point = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() < length)
    return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80)
      return std::nullopt;
    point = point << 6 | (byte(i) & 0x3f);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool well_formed = point >= kSmallest[length] && point <= 0x10ffff &&
                           (point < 0xd800 || point > 0xdfff);
  const bool c1_control = point >= 0x80 && point <= 0x9f;
  if (!well_formed || c1_control)
    return std::nullopt;
  return length;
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
