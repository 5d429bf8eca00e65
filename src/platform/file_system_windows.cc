#include <windows.h>

#include "platform/error_code.h"
#include "platform/file_system.h"
#include "platform/windows_file.h"

namespace vunda {

namespace {

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes `*handle` once; returns 0 or the I/O stop code of the failure.
int CloseOnce(HANDLE* handle) {
  if (*handle == INVALID_HANDLE_VALUE)
    return 0;
  const BOOL closed = CloseHandle(*handle);
  *handle = INVALID_HANDLE_VALUE;
  return closed ? 0 : IoStopCode(static_cast<int>(GetLastError()));
}

std::optional<FileFacts> LookUp(const std::string& path, DWORD flags) {
  HANDLE handle =
      CreateFileW(WideName(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return std::nullopt;
  const FileFacts facts = FactsOf(handle);
  CloseHandle(handle);
  return facts;
}

}  // namespace

std::wstring WideName(const std::string& name) {
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                      wide.data(), size);
  return wide;
}

FileFacts FactsOf(HANDLE handle) {
  FileFacts facts;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info))
    return facts;
  facts.regular = !(info.dwFileAttributes &
                    (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  facts.device = info.dwVolumeSerialNumber;
  facts.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  facts.mode = info.dwFileAttributes;
  return facts;
}

WindowsInputFile::~WindowsInputFile() { CloseOnce(&handle_); }

IoResult WindowsInputFile::Read(char* buffer, std::size_t capacity) {
  DWORD read = 0;
  const DWORD wanted = capacity > MAXDWORD ? MAXDWORD : DWORD(capacity);
  if (ReadFile(handle_, buffer, wanted, &read, nullptr))
    return {read, 0};
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
    return {0, 0};  // the writing end has gone: the end of the input
  return {0, IoStopCode(static_cast<int>(error))};
}

int WindowsInputFile::Close() { return CloseOnce(&handle_); }

WindowsOutputFile::~WindowsOutputFile() { CloseOnce(&handle_); }

IoResult WindowsOutputFile::Write(const char* data, std::size_t size) {
  DWORD written = 0;
  const DWORD wanted = size > MAXDWORD ? MAXDWORD : DWORD(size);
  if (WriteFile(handle_, data, wanted, &written, nullptr))
    return {written, 0};
  return {0, IoStopCode(static_cast<int>(GetLastError()))};
}

int WindowsOutputFile::Close() {
  if (flush_on_close_ && handle_ != INVALID_HANDLE_VALUE &&
      !FlushFileBuffers(handle_)) {
    const int code = IoStopCode(static_cast<int>(GetLastError()));
    CloseOnce(&handle_);
    return code;
  }
  return CloseOnce(&handle_);
}

std::unique_ptr<InputFile> RealFileSystem::OpenInput(const std::string& path,
                                                     FileFacts* facts) {
  HANDLE handle =
      CreateFileW(WideName(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  *facts = FactsOf(handle);
  return std::make_unique<WindowsInputFile>(handle);
}

std::unique_ptr<OutputFile> RealFileSystem::CreateOutput(
    const std::string& path) {
  HANDLE handle =
      CreateFileW(WideName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  return std::make_unique<WindowsOutputFile>(handle, false);
}

std::optional<FileFacts> RealFileSystem::LookUpFile(const std::string& path) {
  return LookUp(path, 0);
}

std::optional<FileFacts> RealFileSystem::LookUpEntry(const std::string& path) {
  return LookUp(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

}  // namespace vunda
