#include "platform/key_input.h"

#include <gtest/gtest.h>

#include <string>

namespace vunda {
namespace {

// Feeds a key's bytes one at a time, as a terminal may deliver them, and
// checks that the sequence is complete exactly after its last byte.
void ExpectOneKey(const std::string& key) {
  for (std::size_t n = 1; n < key.size(); ++n)
    EXPECT_TRUE(KeySequenceIncomplete(key.substr(0, n)))
        << "after " << n << " bytes of a " << key.size() << "-byte key";
  EXPECT_FALSE(KeySequenceIncomplete(key)) << key.size() << "-byte key";
}

TEST(KeySequenceTest, EveryKeyEndsAfterItsLastByte) {
  for (const char* key : {
           "a", "\x03", "\r", "\x1a",   // plain keys, Ctrl-C, Enter, Ctrl-Z
           "\x1b[A", "\x1bOP",          // cursor up, F1 (xterm)
           "\x1b[15~", "\x1b[1;5C",     // F5, Ctrl+Right
           "\x1b[[A",                   // F1 on the Linux console
           "\xc3\xa9", "\xe2\x82\xac",  // two- and three-byte UTF-8
           "\xf0\x9f\x98\x80",          // four-byte UTF-8
           "\x1bx", "\x1b\x1b[A",       // Alt+x, Alt+cursor up
       })
    ExpectOneKey(key);
}

TEST(KeySequenceTest, LoneEscapeWaitsForMore) {
  EXPECT_TRUE(KeySequenceIncomplete("\x1b"));
}

TEST(KeySequenceTest, BrokenUtf8EndsAtTheStrayByte) {
  EXPECT_FALSE(KeySequenceIncomplete("\xe2x"));
}

TEST(EndsKeyWaitTest, KeysThatTypeOrActEndTheWait) {
  const KeyEvent ending[] = {
      {true, 0x41, 'a'},   // A
      {true, 0x43, 0x03},  // Ctrl-C, an ordinary key here
      {true, 0x0d, '\r'},  // Enter
      {true, 0x1b, 0x1b},  // Escape
      {true, 0x70, 0},     // F1
      {true, 0x26, 0},     // cursor up
      {true, 0x2e, 0},     // Delete
      {true, 0x10, 'A'},   // a character arriving with Shift's code
  };
  for (const KeyEvent& event : ending)
    EXPECT_TRUE(EndsKeyWait(event)) << event.virtual_key;
}

TEST(EndsKeyWaitTest, ModifiersAloneAndKeysGoingUpDoNot) {
  const KeyEvent waiting[] =
      {
          {true, 0x10, 0},    {true, 0x11, 0},  {true, 0x12, 0},
          {true, 0xa0, 0},    {true, 0xa1, 0},  {true, 0xa2, 0},
          {true, 0xa3, 0},    {true, 0xa4, 0},  {true, 0xa5, 0},
          {true, 0x5b, 0},    {true, 0x5c, 0},  // the Windows keys
          {true, 0x14, 0},    {true, 0x90, 0},  {true, 0x91, 0},  // the locks
          {false, 0x41, 'a'}, {false, 0x70, 0},
      };
  for (const KeyEvent& event : waiting)
    EXPECT_FALSE(EndsKeyWait(event)) << event.virtual_key;
}

}  // namespace
}  // namespace vunda
