#ifndef VUNDA_LINEFILE_FILE_PORT_H_
#define VUNDA_LINEFILE_FILE_PORT_H_

#include <cstddef>

namespace vunda {

// Outcome of one underlying read or write: the bytes moved, or the failure's
// I/O stop code (the platform's error number, already mapped; 0 when none).
struct IoResult {
  std::size_t bytes = 0;
  int code = 0;
};

// The files underneath the line files. The platform layer implements them
// for real files; tests implement them to inject failures. A port reports
// failure in what it returns: the failure's I/O stop code, 0 for none.

// The file underneath a LineReader.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `capacity` bytes; 0 bytes without a code is the end of file.
  virtual IoResult Read(char* buffer, std::size_t capacity) = 0;
  // Closes the file; returns 0 or the failure's I/O stop code.
  virtual int Close() = 0;
};

// The file underneath a LineWriter.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes up to `size` bytes; may move fewer without a code.
  virtual IoResult Write(const char* data, std::size_t size) = 0;
  // Makes the written bytes final and closes the file; returns 0 or the
  // failure's I/O stop code.
  virtual int Close() = 0;
};

}  // namespace vunda

#endif  // VUNDA_LINEFILE_FILE_PORT_H_
