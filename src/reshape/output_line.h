#ifndef VUNDA_RESHAPE_OUTPUT_LINE_H_
#define VUNDA_RESHAPE_OUTPUT_LINE_H_

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vunda {

// A line the reshaper releases, as the pieces that make it up end to end:
// views into the lines it was made from, so that nothing is copied until
// the line is written. A joined line has the most pieces.
class OutputLine {
 public:
  static constexpr std::size_t kMaxPieces = 7;

  // Makes the line of `pieces`. All at once, since a count and length
  // stored piece by piece would be reloaded from memory for every piece.
  void Assign(std::initializer_list<std::string_view> pieces) {
    std::size_t count = 0;
    std::size_t length = 0;
    for (std::string_view piece : pieces) {
      pieces_[count++] = piece;
      length += piece.size();
    }
    count_ = count;
    length_ = length;
  }

  const std::string_view* begin() const { return pieces_.data(); }
  const std::string_view* end() const { return pieces_.data() + count_; }
  std::span<const std::string_view> pieces() const {
    return {pieces_.data(), count_};
  }

  // The line's length in bytes, kept as pieces are added, so that a
  // writer knows it without a pass over the pieces.
  std::size_t length() const { return length_; }

  std::string ToString() const {
    std::string line;
    for (std::string_view piece : *this)
      line += piece;
    return line;
  }

 private:
  std::array<std::string_view, kMaxPieces> pieces_;
  std::size_t count_ = 0;
  std::size_t length_ = 0;
};

}  // namespace vunda

#endif  // VUNDA_RESHAPE_OUTPUT_LINE_H_
