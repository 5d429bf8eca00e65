#include "base/copy_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace vunda {
namespace {

// Every size up to well past the largest inline copy: the bytes arrive,
// and nothing before or after the copy's room changes.
TEST(CopyBytesTest, CopiesExactlyTheBytesGiven) {
  constexpr std::size_t kGuard = 64;
  std::string from(300, '\0');
  for (std::size_t i = 0; i < from.size(); ++i)
    from[i] = static_cast<char>('a' + i % 26);
  for (std::size_t size = 0; size <= 200; ++size) {
    std::string to(kGuard + size + kGuard, '#');
    CopyBytes(to.data() + kGuard, from.data(), size);
    EXPECT_EQ(to, std::string(kGuard, '#') + from.substr(0, size) +
                      std::string(kGuard, '#'))
        << "size " << size;
  }
}

}  // namespace
}  // namespace vunda
