#include <windows.h>

#include "platform/file_system.h"
#include "platform/windows_file.h"

namespace vunda {

namespace {

// Only a plain file with no other name may be written as the temp file;
// a link, or a name with other hard links, belongs to someone else.
bool IsOwnPlainFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(handle, &info) &&
         !(info.dwFileAttributes &
           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
         info.nNumberOfLinks == 1;
}

// True while `name` still leads to the file open as `handle`.
bool NameLeadsTo(const std::wstring& name, HANDLE handle) {
  HANDLE by_name = CreateFileW(
      name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (by_name == INVALID_HANDLE_VALUE)
    return false;
  const bool same = FactsOf(by_name).SameFileAs(FactsOf(handle));
  CloseHandle(by_name);
  return same;
}

// The lock is one byte far past any data, so it never blocks the writes of
// the run that holds it, only another run's wait for it.
bool LockExclusive(HANDLE handle) {
  OVERLAPPED far_byte{};
  far_byte.Offset = 0xffffffff;
  far_byte.OffsetHigh = 0x7fffffff;
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &far_byte);
}

bool Empty(HANDLE handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handle);
}

// Gives up after this many rounds of the name changing under our hands.
constexpr int kMaxAttempts = 100;

class WindowsTempFile : public TempFile {
 public:
  WindowsTempFile(HANDLE handle, std::wstring name)
      : handle_(handle), name_(std::move(name)) {}
  ~WindowsTempFile() override { CloseHandle(handle_); }

  std::unique_ptr<OutputFile> OpenOutput() override {
    HANDLE writer;
    if (!DuplicateHandle(GetCurrentProcess(), handle_, GetCurrentProcess(),
                         &writer, 0, FALSE, DUPLICATE_SAME_ACCESS))
      return nullptr;
    return std::make_unique<WindowsOutputFile>(writer, true);
  }

  // The file system keeps no owner-only permission bits to carry over
  // here; the file takes the input's place with a write-through rename.
  bool MoveInto(const std::string& target, const FileFacts&) override {
    return NameLeadsTo(name_, handle_) &&
           MoveFileExW(name_.c_str(), WideName(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }

 private:
  HANDLE handle_;
  std::wstring name_;
};

}  // namespace

std::unique_ptr<TempFile> RealFileSystem::CreateTemp(const std::string& name) {
  const std::wstring wide = WideName(name);
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return nullptr;
    if (!IsOwnPlainFile(handle)) {
      CloseHandle(handle);
      DeleteFileW(wide.c_str());
      continue;
    }
    // Another run may hold the file; wait for it, then make sure the name
    // was not moved into place or replaced meanwhile.
    if (!LockExclusive(handle) || !NameLeadsTo(wide, handle)) {
      CloseHandle(handle);
      continue;
    }
    if (!Empty(handle)) {
      CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<WindowsTempFile>(handle, wide);
  }
  return nullptr;
}

}  // namespace vunda
