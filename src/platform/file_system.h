#ifndef VUNDA_PLATFORM_FILE_SYSTEM_H_
#define VUNDA_PLATFORM_FILE_SYSTEM_H_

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

// The file through which an in-place run writes before it takes the
// input's place. It is this run's alone: never reached through a link,
// locked for the run's whole length (a second run waits for the lock),
// and readable by its owner alone until it is moved into place.
class TempFile {
 public:
  virtual ~TempFile() = default;

  // The file to write the converted text through. Its Close flushes the
  // text to stable storage; the lock stays held until this object goes.
  virtual std::unique_ptr<OutputFile> OpenOutput() = 0;

  // Gives the file the permission bits of `original` (and, where allowed,
  // its owner and group) and renames it to `target` in one step, so that
  // `target` always holds either its old or its new content. On failure
  // the file stays under its own name, private again, and false returns.
  virtual bool MoveInto(const std::string& target,
                        const FileFacts& original) = 0;
};

// The file operations of a run. The real one works on the platform's file
// system; tests put a fake in its place to see and break every operation.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `path` for reading. Null when it cannot be opened or is a
  // directory.
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                               FileFacts* facts) = 0;

  // Creates `path` for writing, emptying an existing file. Null on failure.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path) = 0;

  // Opens or creates the temp file `name` and waits for its lock, then
  // empties it. A link, or a name with other hard links, is removed first
  // and a fresh file made. Null when it cannot be created.
  virtual std::unique_ptr<TempFile> CreateTemp(const std::string& name) = 0;

  // Facts of the file that `path` leads to, following links; none when it
  // leads nowhere.
  virtual std::optional<FileFacts> LookUpFile(const std::string& path) = 0;

  // Facts of the directory entry `path` itself, without following a link.
  virtual std::optional<FileFacts> LookUpEntry(const std::string& path) = 0;
};

class RealFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                       FileFacts* facts) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
  std::unique_ptr<TempFile> CreateTemp(const std::string& name) override;
  std::optional<FileFacts> LookUpFile(const std::string& path) override;
  std::optional<FileFacts> LookUpEntry(const std::string& path) override;
};

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FILE_SYSTEM_H_
