#include "platform/file_attributes.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

// The mixed rows separate the two reasons for refusal: a mount point tag without the directory bit
// is refused by its tag alone, a cloud tag on a directory by the directory bit alone.
TEST(FileAttributesTest, OnlyLinksAndDirectoriesAreNotRegularFiles) {
  constexpr std::uint32_t kNormal = 0x80, kArchive = 0x20, kDirectory = 0x10,
                          kReparse = 0x400;
  struct {
    const char* name;
    std::uint32_t attributes;
    std::uint32_t tag;
    bool regular;
  } cases[] = {
      {"plain file", kNormal, 0, true},
      {"archived file", kArchive, 0, true},
      {"directory", kDirectory, 0, false},
      {"symbolic link", kArchive | kReparse, 0xA000000C, false},
      {"mount point", kDirectory | kReparse, 0xA0000003, false},
      {"mount point tag on a file", kReparse, 0xA0000003, false},
      {"deduplicated file", kArchive | kReparse, 0x80000013, true},
      {"cloud placeholder", kArchive | kReparse, 0x9000001A, true},
      {"directory with a cloud tag", kDirectory | kReparse, 0x9000001A, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsRegularWindowsFile(c.attributes, c.tag), c.regular) << c.name;
}

TEST(FileAttributesTest, ReadOnlyHiddenSystemAndArchiveAreCarriedOver) {
  struct {
    std::uint32_t input;
    std::uint32_t carried;
  } cases[] = {
      {0x80, 0x80},          // normal stays normal
      {0x20, 0x20},          // archive
      {0x1 | 0x2, 0x3},      // read-only and hidden
      {0x4 | 0x20, 0x24},    // system and archive
      {0x400 | 0x20, 0x20},  // a reparse point is not carried
      {0x2000, 0x80},        // nor is "not indexed"
  };
  // The input is printed in decimal, so a failure for 0x2000 shows 8192.
  for (const auto& c : cases)
    EXPECT_EQ(CarriedWindowsAttributes(c.input), c.carried) << c.input;
}

// Attributes of 0 mean "no change" to Windows, so a file that was only
// read-only gets FILE_ATTRIBUTE_NORMAL rather than stay read-only.
TEST(FileAttributesTest, ReadOnlyIsTakenAwayEvenWhenItIsAllThereIs) {
  EXPECT_EQ(WithoutReadOnly(0x1), 0x80u);
  EXPECT_EQ(WithoutReadOnly(0x1 | 0x20), 0x20u);
  EXPECT_EQ(WithoutReadOnly(0x2 | 0x4), 0x6u);
}

// An encrypted input's text goes only into a temp file created encrypted.
TEST(FileAttributesTest, TempFileIsEncryptedWhereTheInputIs) {
  EXPECT_EQ(TempFileAttributes(0x4000 | 0x20), 0x4000u);
  EXPECT_EQ(TempFileAttributes(0x20), 0x80u);
  EXPECT_EQ(TempFileAttributes(0x800), 0x80u) << "compression is not carried";
}

}  // namespace
}  // namespace vunda
