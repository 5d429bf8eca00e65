#include "platform/run_mark.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

FileFacts FileWithId(std::uint64_t device, std::uint64_t inode) {
  FileFacts file;
  file.device = device;
  file.inode = inode;
  return file;
}

// One file has one mark, whatever path reached it; two files have two.
// Where the file system gives no id, the full path decides, letter case
// ignored. Names of kernel objects hold no backslash past their namespace.
TEST(RunMarkTest, OneFileHasOneMarkWhateverPathReachedIt) {
  const FileFacts file = FileWithId(0x1234abcd, 42);
  const std::wstring mark = RunMarkName(file, L"C:\\data\\a.lst", true);
  EXPECT_EQ(mark,
            L"Global\\vunda.run.000000001234abcd."
            L"0000000000000000000000000000002a");
  EXPECT_EQ(RunMarkName(file, L"\\\\?\\C:\\DATA\\A~1.LST", true), mark);
  EXPECT_NE(RunMarkName(FileWithId(0x1234abcd, 43), L"C:\\b.lst", true), mark);
  EXPECT_NE(RunMarkName(FileWithId(0x1234abce, 42), L"D:\\a.lst", true), mark);
  EXPECT_EQ(RunMarkName(file, L"C:\\data\\a.lst", false).rfind(L"Local\\", 0),
            0u);

  FileFacts unknown;
  unknown.identity_known = false;
  const std::wstring by_path = RunMarkName(unknown, L"\\\\nas\\s\\a.lst", true);
  EXPECT_EQ(RunMarkName(unknown, L"\\\\NAS\\S\\A.LST", true), by_path);
  EXPECT_NE(RunMarkName(unknown, L"\\\\nas\\s\\b.lst", true), by_path);
  EXPECT_EQ(by_path.find(L'\\', 7), std::wstring::npos);
}

}  // namespace
}  // namespace vunda
