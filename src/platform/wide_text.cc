/*
 * Converts names between UTF-16 and WTF-8 and spots names of streams. On the way out, surrogate
 * pairs are joined into one code point before encoding; on the way back, text is decoded one
 * sequence at a time and points past U+FFFF are split into pairs again. One malformed sequence
 * fails the whole conversion, so no partial name is returned.
 */
#include "platform/wide_text.h"

#include "platform/long_path.h"

namespace vunda {

namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xd800 && unit < 0xdc00; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xdc00 && unit < 0xe000; }

void AppendUtf8(char32_t point, std::string* out) {
  if (point < 0x80) {
    out->push_back(static_cast<char>(point));
    return;
  }
  const int length = point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
  // Indexed by length. U+00E9 takes two bytes: 0xc0 | 3 gives c3, then 0x80 | 0x29 gives a9.
  constexpr unsigned char kLead[] = {0, 0, 0xc0, 0xe0, 0xf0};
  out->push_back(
      static_cast<char>(kLead[length] | (point >> (6 * (length - 1)))));
  for (int shift = 6 * (length - 2); shift >= 0; shift -= 6)
    out->push_back(static_cast<char>(0x80 | ((point >> shift) & 0x3f)));
}

}  // namespace

std::string Wtf8FromUtf16(std::u16string_view wide) {
  std::string text;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t point = wide[i];
    if (IsHighSurrogate(point) && i + 1 < wide.size() &&
        IsLowSurrogate(wide[i + 1])) {
      // The pair d83d dcc4 gives 0x10000 + (0x3d << 10) + 0xc4, which is U+1F4C4.
      point = 0x10000 + ((point - 0xd800) << 10) + (wide[i + 1] - 0xdc00);
      ++i;
    }
    AppendUtf8(point, &text);
  }
  return text;
}

std::optional<Utf8Sequence> FirstUtf8Sequence(std::string_view text) {
  const auto byte = [&](std::size_t at) {
    return static_cast<unsigned char>(text[at]);
  };
  // The text must not be empty: its first byte is read before any size check.
  const unsigned char lead = byte(0);
  std::size_t length;
  char32_t point;
  if (lead < 0x80) {
    return Utf8Sequence{lead, 1};
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    point = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    point = lead & 0x07;
  } else {
    // A continuation byte cannot lead, c0 and c1 could start only overlong forms, and f5 upwards
    // would pass U+10FFFF.
    return std::nullopt;
  }
  if (text.size() < length)
    return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80)
      return std::nullopt;
    point = point << 6 | (byte(i) & 0x3f);
  }
  // The least point each length may carry: e0 80 af decodes to 0x2f, below 0x800, and is refused.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || point > 0x10ffff)
    return std::nullopt;
  return Utf8Sequence{point, length};
}

std::optional<std::u16string> Utf16FromWtf8(std::string_view text) {
  std::u16string wide;
  while (!text.empty()) {
    const std::optional<Utf8Sequence> sequence = FirstUtf8Sequence(text);
    if (!sequence)
      return std::nullopt;
    const char32_t point = sequence->point;
    if (point >= 0x10000) {
      wide.push_back(static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10)));
      wide.push_back(
          static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff)));
    } else {
      wide.push_back(static_cast<char16_t>(point));
    }
    text.remove_prefix(sequence->length);
  }
  return wide;
}

bool NamesAStream(std::u16string_view name) {
  // The prefix goes first, so that a drive's colon behind it lands at index 1.
  name.remove_prefix(DevicePrefixLength(name));
  if (name.size() >= 2 && name[1] == u':')
    name.remove_prefix(2);  // the drive
  return name.find(u':') != std::u16string_view::npos;
}

}  // namespace vunda
