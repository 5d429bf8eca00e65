#ifndef VUNDA_PLATFORM_POSIX_FILE_H_
#define VUNDA_PLATFORM_POSIX_FILE_H_

// Descriptor-backed line file ports, shared by the POSIX file code.

#include <sys/stat.h>

#include "linefile/file_port.h"
#include "platform/file_system.h"

namespace vunda {

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override;
  IoResult Read(char* buffer, std::size_t capacity) override;
  int Close() override;

 private:
  int fd_;
};

class PosixOutputFile : public OutputFile {
 public:
  // With `sync_on_close`, Close first flushes the file to stable storage.
  PosixOutputFile(int fd, bool sync_on_close)
      : fd_(fd), sync_on_close_(sync_on_close) {}
  ~PosixOutputFile() override;
  IoResult Write(const char* data, std::size_t size) override;
  int Close() override;

 private:
  int fd_;
  bool sync_on_close_;
};

FileFacts FactsFromStat(const struct stat& st);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_POSIX_FILE_H_
