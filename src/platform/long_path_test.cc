#include "platform/long_path.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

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

}  // namespace
}  // namespace vunda
