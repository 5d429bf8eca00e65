#ifndef VUNDA_LINEFILE_INPUT_HEAD_H_
#define VUNDA_LINEFILE_INPUT_HEAD_H_

#include <cstddef>
#include <memory>

#include "linefile/file_port.h"

namespace vunda {

// The first bytes of an input, read ahead before a run writes anything, so
// that an input whose lines do not end as this format's do can be refused
// while nothing is touched. Reads then give those bytes again, and the
// rest of the input after them; a read that failed while reading ahead
// fails in its place, after the bytes before it. The input is read until
// its first end and never again: a terminal or a named pipe would give
// more after it, and a read there could fail.
class InputHead : public InputFile {
 public:
  // How far ahead a run looks: enough for the first line of any listing.
  static constexpr std::size_t kLookAhead = 64 * 1024;

  explicit InputHead(InputFile* input);

  // Reads ahead until the head can tell how lines end: a CR or a Ctrl-Z
  // is read, kLookAhead bytes are, or the input ends or fails. A pipe is
  // read no further than that, so that output can begin.
  void ReadAhead();

  // True when the input's lines end in LF alone, as on Linux: the input
  // read ahead (up to a Ctrl-Z) holds an LF and no CR at all, so that its
  // first line holds an LF. Read as this format's, such a file would be
  // one long line. False when the input failed while it was read ahead.
  bool EndsLinesInLfAlone() const;

  IoResult Read(char* buffer, std::size_t capacity) override;
  int Close() override { return input_->Close(); }

 private:
  InputFile* input_;
  std::unique_ptr<char[]> head_;
  std::size_t size_ = 0;
  std::size_t served_ = 0;
  int failure_ = 0;  // the code of the read that failed ahead, if one did
  bool ended_ = false;  // a read found the end of the input
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_INPUT_HEAD_H_
