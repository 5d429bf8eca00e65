// The file system on Windows: handle-backed line files, file facts, and
// the locked temp file of in-place runs.

#include <windows.h>

#include <cctype>

#include "platform/file_attributes.h"
#include "platform/file_system.h"
#include "platform/io_stop_code.h"
#include "platform/long_path.h"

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
  return closed ? 0 : WindowsIoStopCode(GetLastError());
}

// A UTF-8 name as the UTF-16 the wide file API takes; a name too long for
// MAX_PATH as the long form of its full path.
std::wstring WideName(const std::string& name) {
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                      wide.data(), size);
  // Directories are limited to 12 characters less, room for an 8.3 name.
  if (wide.size() < MAX_PATH - 12)
    return wide;
  const DWORD full_size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (full_size == 0)
    return wide;
  std::wstring full(full_size, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), full_size, full.data(), nullptr));
  return LongPathForm(full);
}

// The attributes of the open file `handle` and, where it has a reparse
// point, the point's tag.
bool AttributesOf(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO* info) {
  return GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandleEx(handle, FileAttributeTagInfo, info,
                                      sizeof *info);
}

// Facts of the open file `handle`; a pipe or device is not regular, and
// nor is a link (a reparse point other than a link is a regular file).
FileFacts FactsOf(HANDLE handle) {
  FileFacts facts;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!AttributesOf(handle, &tag) || !GetFileInformationByHandle(handle, &info))
    return facts;
  facts.regular = IsRegularWindowsFile(tag.FileAttributes, tag.ReparseTag);
  facts.device = info.dwVolumeSerialNumber;
  facts.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  facts.mode = info.dwFileAttributes;
  return facts;
}

class WindowsInputFile : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE handle) : handle_(handle) {}
  ~WindowsInputFile() override { CloseOnce(&handle_); }

  IoResult Read(char* buffer, std::size_t capacity) override {
    DWORD read = 0;
    const DWORD wanted = capacity > MAXDWORD ? MAXDWORD : DWORD(capacity);
    if (ReadFile(handle_, buffer, wanted, &read, nullptr))
      return {read, 0};
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
      return {0, 0};  // the writing end has gone: the end of the input
    return {0, WindowsIoStopCode(error)};
  }
  int Close() override { return CloseOnce(&handle_); }

 private:
  HANDLE handle_;
};

class WindowsOutputFile : public OutputFile {
 public:
  // With `flush_on_close`, Close first flushes the file to stable storage.
  WindowsOutputFile(HANDLE handle, bool flush_on_close)
      : handle_(handle), flush_on_close_(flush_on_close) {}
  ~WindowsOutputFile() override { CloseOnce(&handle_); }

  IoResult Write(const char* data, std::size_t size) override {
    DWORD written = 0;
    const DWORD wanted = size > MAXDWORD ? MAXDWORD : DWORD(size);
    if (WriteFile(handle_, data, wanted, &written, nullptr))
      return {written, 0};
    return {0, WindowsIoStopCode(GetLastError())};
  }

  int Close() override {
    if (flush_on_close_ && handle_ != INVALID_HANDLE_VALUE &&
        !FlushFileBuffers(handle_)) {
      const int code = WindowsIoStopCode(GetLastError());
      CloseOnce(&handle_);
      return code;
    }
    return CloseOnce(&handle_);
  }

 private:
  HANDLE handle_;
  bool flush_on_close_;
};

bool Empty(HANDLE handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handle);
}

class WindowsOpenedOutput : public OpenedOutput {
 public:
  explicit WindowsOpenedOutput(HANDLE handle)
      : handle_(handle), facts_(FactsOf(handle)) {}
  ~WindowsOpenedOutput() override { CloseOnce(&handle_); }

  const FileFacts& Facts() const override { return facts_; }

  std::unique_ptr<OutputFile> Empty() override {
    if (facts_.regular && !vunda::Empty(handle_))
      return nullptr;
    auto file = std::make_unique<WindowsOutputFile>(handle_, false);
    handle_ = INVALID_HANDLE_VALUE;
    return file;
  }

 private:
  HANDLE handle_;
  FileFacts facts_;
};

// Only a plain file with no other name may be written as the temp file;
// a link, or a name with other hard links, belongs to someone else.
bool IsOwnPlainFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return FactsOf(handle).regular && GetFileInformationByHandle(handle, &info) &&
         info.nNumberOfLinks == 1;
}

// True while `name` still leads to the file open as `handle`.
bool NameLeadsTo(const std::wstring& name, HANDLE handle) {
  HANDLE by_name = CreateFileW(
      name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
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

bool SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = attributes;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic,
                                    sizeof basic);
}

// Gives up after this many rounds of the name changing under our hands.
constexpr int kMaxAttempts = 100;

class WindowsTempFile : public TempFile {
 public:
  WindowsTempFile(HANDLE handle, HANDLE writer, std::wstring name)
      : handle_(handle), output_(writer, true), name_(std::move(name)) {}
  ~WindowsTempFile() override { CloseHandle(handle_); }

  OutputFile* Output() override { return &output_; }

  // The input's attributes come along, and the file takes its target's
  // place with a write-through rename. A read-only target cannot be
  // replaced, so it loses that attribute just before, and gets it back if
  // the move fails.
  bool MoveInto(const std::string& target, const FileFacts& original) override {
    const std::wstring wide_target = WideName(target);
    if (!NameLeadsTo(name_, handle_) ||
        !SetAttributes(handle_, CarriedWindowsAttributes(original.mode)))
      return false;
    const DWORD target_attributes = GetFileAttributesW(wide_target.c_str());
    const bool unlocked =
        target_attributes != INVALID_FILE_ATTRIBUTES &&
        (target_attributes & FILE_ATTRIBUTE_READONLY) &&
        SetFileAttributesW(wide_target.c_str(),
                           target_attributes & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(name_.c_str(), wide_target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    if (unlocked)
      SetFileAttributesW(wide_target.c_str(), target_attributes);
    SetAttributes(handle_, FILE_ATTRIBUTE_NORMAL);
    return false;
  }

 private:
  HANDLE handle_;
  WindowsOutputFile output_;
  std::wstring name_;
};

bool SameLetters(const std::string& a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<InputFile> RealFileSystem::OpenInput(const std::string& path,
                                                     bool regular_only,
                                                     FileFacts* facts) {
  HANDLE handle =
      CreateFileW(WideName(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  auto file = std::make_unique<WindowsInputFile>(handle);
  *facts = FactsOf(handle);
  if (regular_only && !facts->regular)
    return nullptr;
  return file;
}

std::unique_ptr<OpenedOutput> RealFileSystem::OpenOutput(
    const std::string& path) {
  HANDLE handle =
      CreateFileW(WideName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return nullptr;
  return std::make_unique<WindowsOpenedOutput>(handle);
}

std::unique_ptr<TempFile> RealFileSystem::CreateTemp(const std::string& name) {
  const std::wstring wide = WideName(name);
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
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
    // was not moved into place or replaced meanwhile, and that the file
    // has not gained another name or become a link.
    if (!LockExclusive(handle) || !NameLeadsTo(wide, handle) ||
        !IsOwnPlainFile(handle)) {
      CloseHandle(handle);
      continue;
    }
    HANDLE writer;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(),
                         &writer, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      CloseHandle(handle);
      return nullptr;
    }
    if (!Empty(handle)) {
      CloseHandle(writer);
      CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<WindowsTempFile>(handle, writer, wide);
  }
  return nullptr;
}

std::optional<FileFacts> RealFileSystem::LookUp(const std::string& path,
                                                Links links) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS |
      (links == Links::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = CreateFileW(WideName(path).c_str(), 0, kShareAll, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return std::nullopt;
  const FileFacts facts = FactsOf(handle);
  CloseHandle(handle);
  return facts;
}

// Names on Windows file systems ignore letter case.
bool RealFileSystem::NamesWorkingDirectoryEntry(const std::string& path,
                                                std::string_view name) {
  const std::size_t cut = path.find_last_of("/\\:");
  const std::string final_name =
      cut == std::string::npos ? path : path.substr(cut + 1);
  if (!SameLetters(final_name, name))
    return false;
  // The separator stays, so that "\\vunda.tmp" and "C:vunda.tmp" keep theirs.
  const std::string directory =
      cut == std::string::npos ? "." : path.substr(0, cut + 1);
  const std::optional<FileFacts> in = LookUp(directory, Links::Follow);
  const std::optional<FileFacts> working = LookUp(".", Links::Follow);
  return in && working && in->SameFileAs(*working);
}

}  // namespace vunda
