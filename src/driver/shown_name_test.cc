#include "driver/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vunda {
namespace {

// Printable names, Czech letters included, show as they are; any byte that
// could move the cursor, end the line or form no character turns the
// whole name into one $'...' word that the shell reads back as the name.
TEST(ShownNameTest, EscapesExactlyWhatCouldDriveTheTerminal) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"a.lst", "a.lst"},
      {"with space.lst", "with space.lst"},
      {"it's.lst", "it's.lst"},
      {"m\xc4\x9b\xc5\x99\x65ni.lst", "m\xc4\x9b\xc5\x99\x65ni.lst"},
      {"\xf0\x9f\x93\x84.lst", "\xf0\x9f\x93\x84.lst"},
      {"a.lst\nvunda: all files converted",
       "$'a.lst\\nvunda: all files converted'"},
      {"x\x1b]0;OWNED\a\x1b[2J.lst", "$'x\\e]0;OWNED\\a\\e[2J.lst'"},
      {"tab\tand\rcr", "$'tab\\tand\\rcr'"},
      {"del\x7f", "$'del\\x7F'"},
      {"nul\x01", "$'nul\\x01'"},
      {"c1\xc2\x9b"
       "31m",
       "$'c1\\xC2\\x9B31m'"},
      {"latin1 \xe9t\xe9", "$'latin1 \\xE9t\\xE9'"},
      {"overlong \xc0\xaf", "$'overlong \\xC0\\xAF'"},
      {"surrogate \xed\xa0\x80", "$'surrogate \\xED\\xA0\\x80'"},
      {"cut \xe2\x82", "$'cut \\xE2\\x82'"},
      {"quote ' and \\ \n", "$'quote \\' and \\\\ \\n'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownName(c.name), c.shown) << c.name;
    EXPECT_EQ(QuotedName(c.name),
              c.shown == c.name ? "'" + c.name + "'" : c.shown)
        << c.name;
  }
}

// Whatever the name, what is shown holds no byte below a space and no
// DEL, so it cannot leave its line or send the terminal a command.
TEST(ShownNameTest, NoControlByteEverPassesThrough) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string shown =
        ShownName("a" + std::string(1, static_cast<char>(byte)) + "\xc2");
    for (char c : shown)
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
          << "byte " << byte;
  }
}

}  // namespace
}  // namespace vunda
