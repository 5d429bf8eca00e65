#ifndef VUNDA_PLATFORM_FILE_SYSTEM_H_
#define VUNDA_PLATFORM_FILE_SYSTEM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// Whether a look-up goes on through a symbolic link to the file it names.
enum class Links { Follow, DoNotFollow };

// An output file opened for writing but not yet emptied, so that the run
// can first make sure which file its name reached.
class OpenedOutput {
 public:
  virtual ~OpenedOutput() = default;

  virtual const FileFacts& Facts() const = 0;

  // Empties the file and hands it over for writing. Null on failure.
  virtual std::unique_ptr<OutputFile> Empty() = 0;
};

// The file through which an in-place run writes before it takes its
// target's place. It is this run's alone: never reached through a link,
// held for the run's whole length where the file system allows (a second
// run waits for it: a lock on Linux, sharing with nobody on Windows), and
// readable by its owner alone until it is moved into place.
class TempFile {
 public:
  virtual ~TempFile() = default;

  // The file to write the converted text through. Its Close flushes the
  // text to stable storage; the file stays held until this object goes.
  virtual OutputFile* Output() = 0;

  // Gives the file the attributes of `original` (on Windows also the
  // target's access list) and renames it to `target` in one step, so that
  // `target` always holds either its old or its new content, then makes
  // the rename itself durable. False when any of this fails; a file that
  // is not moved stays under its own name, private again, or is removed
  // when it cannot be made private again.
  virtual bool MoveInto(const std::string& target,
                        const FileFacts& original) = 0;
};

// The file operations of a run. The real one works on the platform's file
// system; tests put a fake in its place to see and break every operation.
// Operations report failure as a null or false result.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `path` for reading. With `regular_only`, anything but a regular
  // file is refused at once, without waiting for a named pipe's writer.
  // Null when it cannot be opened or is a directory.
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                               bool regular_only,
                                               FileFacts* facts) = 0;

  // Opens `path` for writing, creating it when missing, but does not yet
  // empty it. Null on failure.
  virtual std::unique_ptr<OpenedOutput> OpenOutput(const std::string& path) = 0;

  // Sets up the temp file `name` in the working directory, waiting while
  // another run holds it, and hands it over empty. Whatever stands under the
  // name and cannot be taken over (a link, a file with other names, another
  // user's or an unopenable file) is removed first, and a fresh file made. Null
  // when it cannot be set up; nothing new is then left under the name.
  virtual std::unique_ptr<TempFile> CreateTemp(const std::string& name) = 0;

  // Facts of the file that `path` leads to; none when it leads nowhere.
  virtual std::optional<FileFacts> LookUp(const std::string& path,
                                          Links links) = 0;

  // True when `path` names the entry `name` of the working directory: its
  // directory is the working directory and its final name is `name`,
  // whether or not such an entry exists.
  virtual bool NamesWorkingDirectoryEntry(const std::string& path,
                                          std::string_view name) = 0;
};

class RealFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                       bool regular_only,
                                       FileFacts* facts) override;
  std::unique_ptr<OpenedOutput> OpenOutput(const std::string& path) override;
  std::unique_ptr<TempFile> CreateTemp(const std::string& name) override;
  std::optional<FileFacts> LookUp(const std::string& path,
                                  Links links) override;
  bool NamesWorkingDirectoryEntry(const std::string& path,
                                  std::string_view name) override;
};

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FILE_SYSTEM_H_
