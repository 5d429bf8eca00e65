#include "platform/wide_text.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

// Every UTF-16 name comes back as it was, lone surrogates included, where
// the system's own conversion made them U+FFFD: "keep\xD800.txt" would
// have reached "keep\xFFFD.txt", another file.
TEST(WideTextTest, NamesRoundTripThroughWtf8) {
  const std::u16string names[] = {
      u"a.lst",          u"\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148.lst",
      u"\U0001F4C4.lst", u"\u0800",
      u"\U00010000",     u"keep\xd800.txt",
      u"lone\xdfff",     u"\xdc00\xd800",
  };
  for (const std::u16string& name : names) {
    const std::string text = Wtf8FromUtf16(name);
    EXPECT_EQ(Utf16FromWtf8(text), name) << text;
  }
  EXPECT_EQ(Wtf8FromUtf16(u"keep\xd800"), "keep\xed\xa0\x80");
  EXPECT_EQ(Wtf8FromUtf16(u"\u00e9"), "\xc3\xa9");
  // The first code points of three and of four bytes.
  EXPECT_EQ(Wtf8FromUtf16(u"\u0800"), "\xe0\xa0\x80");
  EXPECT_EQ(Wtf8FromUtf16(u"\U00010000"), "\xf0\x90\x80\x80");
}

// What no name can have been: bytes that are neither UTF-8 nor a lone
// surrogate's; such a name is refused, never guessed at. The overlong
// forms of "/" in two, three and four bytes would reach another folder.
TEST(WideTextTest, BytesOfNoNameAreRefused) {
  for (const char* text :
       {"\xff.lst", "\xc0\xaf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf",
        "cut \xe2\x82", "\xf4\x90\x80\x80", "\x80"})
    EXPECT_EQ(Utf16FromWtf8(text), std::nullopt) << text;
}

TEST(WideTextTest, TellsNamesOfStreams) {
  for (const char16_t* stream : {u"a.lst:s", u"C:\\data\\a.lst::$DATA",
                                 u"dir\\b.lst:x:$DATA", u"\\\\?\\C:\\a.lst:s"})
    EXPECT_TRUE(NamesAStream(stream));
  for (const char16_t* file :
       {u"a.lst", u"C:\\data\\a.lst", u"C:a.lst", u"\\\\?\\C:\\a.lst",
        u"\\\\server\\share\\a.lst", u"\\\\.\\pipe\\x", u"\\\\.\\C:\\a.lst",
        u"//?/C:/a.lst", u"\\\\?/C:\\a.lst"})
    EXPECT_FALSE(NamesAStream(file));
}

}  // namespace
}  // namespace vunda
