#include "platform/key_sequence.h"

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

}  // namespace
}  // namespace vunda
