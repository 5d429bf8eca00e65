#ifndef VUNDA_PLATFORM_WINDOWS_FILE_H_
#define VUNDA_PLATFORM_WINDOWS_FILE_H_

// Handle-backed line file ports and name conversion, shared by the Windows
// file code.

#include <windows.h>

#include <string>

#include "linefile/file_port.h"
#include "platform/file_system.h"

namespace vunda {

class WindowsInputFile : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE handle) : handle_(handle) {}
  ~WindowsInputFile() override;
  IoResult Read(char* buffer, std::size_t capacity) override;
  int Close() override;

 private:
  HANDLE handle_;
};

class WindowsOutputFile : public OutputFile {
 public:
  // With `flush_on_close`, Close first flushes the file to stable storage.
  WindowsOutputFile(HANDLE handle, bool flush_on_close)
      : handle_(handle), flush_on_close_(flush_on_close) {}
  ~WindowsOutputFile() override;
  IoResult Write(const char* data, std::size_t size) override;
  int Close() override;

 private:
  HANDLE handle_;
  bool flush_on_close_;
};

// A UTF-8 name as the UTF-16 the wide file API takes.
std::wstring WideName(const std::string& name);

// Facts of the open file `handle`; a pipe or device is not regular.
FileFacts FactsOf(HANDLE handle);

}  // namespace vunda

#endif  // VUNDA_PLATFORM_WINDOWS_FILE_H_
