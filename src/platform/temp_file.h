#ifndef VUNDA_PLATFORM_TEMP_FILE_H_
#define VUNDA_PLATFORM_TEMP_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "linefile/file_port.h"
#include "platform/files.h"

namespace vunda {

// The file through which an in-place run writes before it takes the
// input's place. It is this run's alone: never reached through a link,
// locked for the run's whole length (a second run waits for the lock),
// and readable by its owner alone until it is moved into place.
class TempFile {
 public:
  // Opens or creates `name` and locks it, then empties it. A link, or a
  // name with other hard links, is removed first and a fresh file made.
  // Null when the file cannot be created.
  static std::unique_ptr<TempFile> Create(const std::string& name);

  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // The file to write the converted text through. Its Close flushes the
  // text to stable storage; the lock stays held until this object goes.
  std::unique_ptr<OutputFile> OpenOutput();

  // Gives the file the permission bits of `original` (and, where allowed,
  // its owner and group) and renames it to `target` in one step, so that
  // `target` always holds either its old or its new content. On failure
  // the file stays under its own name, private again, and false returns.
  bool MoveInto(const std::string& target, const FileFacts& original);

 private:
  TempFile(std::intptr_t handle, std::string name)
      : handle_(handle), name_(std::move(name)) {}

  // The platform's handle that holds the lock; the writer writes through
  // a duplicate of it.
  std::intptr_t handle_;
  std::string name_;
};

}  // namespace vunda

#endif  // VUNDA_PLATFORM_TEMP_FILE_H_
