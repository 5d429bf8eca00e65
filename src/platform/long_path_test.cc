/*
 * Checks the path functions with tables of literal names, so the cases need no such file, share or
 * device to exist. The first tests cover adding the long form, taking a prefix off and choosing
 * between a name and its long form by length. The last one holds device names against file names
 * that differ from them only slightly.
 */
#include "platform/long_path.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

// The last two rows already carry a prefix and must come back unchanged, since a second prefix
// would make another path of them.
TEST(LongPathTest, GivesFullPathsTheirLongForm) {
  struct {
    const wchar_t* full_path;
    const wchar_t* long_form;
  } cases[] = {
      {L"C:\\data\\a.lst", L"\\\\?\\C:\\data\\a.lst"},
      {L"\\\\server\\share\\a.lst", L"\\\\?\\UNC\\server\\share\\a.lst"},
      {L"\\\\?\\C:\\data\\a.lst", L"\\\\?\\C:\\data\\a.lst"},
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LongPathForm(c.full_path), c.long_form);
}

// Only the prefix is taken off: the row written with forward slashes keeps them in the rest of its
// path. "unc" in small letters counts as a share as well.
TEST(LongPathTest, OneFilesPathsCompareEqualWithoutTheirPrefixes) {
  struct {
    const wchar_t* full_path;
    const wchar_t* plain;
  } cases[] = {
      {L"\\\\?\\C:\\data\\a.lst", L"C:\\data\\a.lst"},
      {L"\\\\.\\C:\\data\\a.lst", L"C:\\data\\a.lst"},
      {L"//?/C:/data/a.lst", L"C:/data/a.lst"},
      {L"\\\\?\\UNC\\server\\share\\a", L"\\\\server\\share\\a"},
      {L"\\\\.\\unc\\server\\share\\a", L"\\\\server\\share\\a"},
      {L"C:\\data\\a.lst", L"C:\\data\\a.lst"},
      {L"\\\\server\\share\\a", L"\\\\server\\share\\a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutDevicePrefix(c.full_path), c.plain) << c.full_path;
}

// The full path decides, whatever the name's own length: a short relative
// name in a deep working directory needs the long form too.
TEST(LongPathTest, FullLengthDecidesTheLongForm) {
  // 3 + 240 = 243 characters. With "\a.lst" that makes 249 and with "\vunda.tmp" 253, both under
  // 260 but past the 248 where the long form begins, so these rows also check the room kept for a
  // short name.
  const std::wstring deep = L"C:\\" + std::wstring(240, L'd');
  const struct {
    std::wstring name;
    std::wstring full_path;
    std::wstring given;
  } cases[] = {
      {L"a.lst", L"C:\\data\\a.lst", L"a.lst"},
      {L"a.lst", deep + L"\\a.lst", L"\\\\?\\" + deep + L"\\a.lst"},
      {std::wstring(300, L'n'), L"C:\\" + std::wstring(300, L'n'),
       L"\\\\?\\C:\\" + std::wstring(300, L'n')},
      {L"vunda.tmp", deep + L"\\vunda.tmp", L"\\\\?\\" + deep + L"\\vunda.tmp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NameForFileSystem(c.name, c.full_path), c.given)
        << c.full_path.size();
}

// Devices and pipes are told from files by their names alone, so that no
// look-up connects to them.
TEST(LongPathTest, TellsDevicesByTheirNames) {
  // A drive after a prefix is a device here unless a slash follows its colon. "com9 .lst" loses
  // its extension first and then the space, and "nul.tar.gz" is cut at its first dot.
  for (const wchar_t* device : {L"\\\\.\\pipe\\listing",
                                L"\\\\?\\pipe\\listing",
                                L"\\\\.\\COM1",
                                L"//./pipe/listing",
                                L"\\\\.\\C:",
                                L"\\\\?\\C:",
                                L"NUL",
                                L"nul.lst",
                                L"C:\\data\\con.txt",
                                L"CONOUT$",
                                L"CONIN$",
                                L"conin$.txt",
                                L"lpt3",
                                L"com9 .lst",
                                L"dir/aux",
                                L"nul.tar.gz",
                                L"COM1.a.b",
                                L"C:NUL",
                                L"c:nul.txt",
                                L"COM\u00b9",
                                L"com\u00b2.lst",
                                L"LPT\u00b3",
                                L"C:\\data\\lpt\u00b9"})
    EXPECT_TRUE(NamesDevice(device)) << device;
  for (const wchar_t* file :
       {L"a.lst", L"C:\\data\\a.lst", L"\\\\?\\C:\\data\\a.lst",
        L"\\\\.\\C:\\data\\a.lst", L"//?/C:/data/a.lst", L"\\\\.\\UNC\\s\\a",
        L"\\\\?\\UNC\\server\\share\\a.lst", L"\\\\server\\share\\nul.d\\a",
        L"\\\\?\\Volume{6ba4-11}\\a.lst", L"console.lst", L"com10", L"com0",
        L"nully", L"vunda.tmp", L"COM\u00b4", L"LPT\u2074"})
    EXPECT_FALSE(NamesDevice(file)) << file;
}

}  // namespace
}  // namespace vunda
