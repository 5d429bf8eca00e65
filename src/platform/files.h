#ifndef VUNDA_PLATFORM_FILES_H_
#define VUNDA_PLATFORM_FILES_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "linefile/file_port.h"

namespace vunda {

// What the run needs to know of a file: what kind it is, which file it is
// (whatever name reached it), and the attributes a replacement carries over.
struct FileFacts {
  bool regular = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;

  bool SameFileAs(const FileFacts& other) const {
    return device == other.device && inode == other.inode;
  }
};

// Opens `path` for reading. Null when it cannot be opened or is a directory.
std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                     FileFacts* facts);

// Creates `path` for writing, emptying an existing file. Null on failure.
std::unique_ptr<OutputFile> CreateOutput(const std::string& path);

// Facts of the file that `path` leads to, following links; none when it
// leads nowhere.
std::optional<FileFacts> LookUpFile(const std::string& path);

// Facts of the directory entry `path` itself, without following a link.
std::optional<FileFacts> LookUpEntry(const std::string& path);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FILES_H_
