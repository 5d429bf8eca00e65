#include "platform/key_event.h"

#include <gtest/gtest.h>

namespace vunda {
namespace {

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
  const KeyEvent waiting[] = {
      {true, 0x10, 0},    {true, 0x11, 0},  {true, 0x12, 0}, {true, 0xa0, 0},
      {true, 0xa5, 0},    {true, 0x5b, 0},  {true, 0x14, 0}, {true, 0x90, 0},
      {false, 0x41, 'a'}, {false, 0x70, 0},
  };
  for (const KeyEvent& event : waiting)
    EXPECT_FALSE(EndsKeyWait(event)) << event.virtual_key;
}

}  // namespace
}  // namespace vunda
