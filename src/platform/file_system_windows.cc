// The file system on Windows: handle-backed line files, file facts, and
// the private temp file of in-place runs, held by sharing it with nobody.

// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/file_attributes.h"
#include "platform/file_system.h"
#include "platform/io_stop_code.h"
#include "platform/long_path.h"
#include "platform/run_mark.h"
#include "platform/wide_text.h"
#include "platform/windows_move.h"

namespace vunda {

namespace {

constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How long a run waits before it tries again for a name that a file
// deleted the older way still holds.
constexpr DWORD kDeletedNameRetryMilliseconds = 50;

// What MinGW-w64's headers declare only for newer targets, or not at all:
// the handle information classes of POSIX-semantics deletion and renaming
// (Windows 10 1709 and later), and FILE_RENAME_FLAG_IGNORE_READONLY_ATTRIBUTE
// and FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE (1809 and later).
constexpr auto kFileDispositionInfoEx = FILE_INFO_BY_HANDLE_CLASS(21);
constexpr auto kFileRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
constexpr DWORD kRenameIgnoringReadOnly = 0x40;
constexpr DWORD kDeleteIgnoringReadOnly = 0x10;

// Closes `*handle` once; returns 0 or the I/O stop code of the failure.
int CloseOnce(HANDLE* handle) {
  if (*handle == INVALID_HANDLE_VALUE)
    return 0;
  const BOOL closed = CloseHandle(*handle);
  *handle = INVALID_HANDLE_VALUE;
  return closed ? 0 : WindowsIoStopCode(GetLastError());
}

// The full path of `name`; `name` itself when it has none.
std::wstring FullPath(const std::wstring& name) {
  const DWORD full_size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (full_size == 0)
    return name;
  std::wstring full(full_size, L'\0');
  full.resize(GetFullPathNameW(name.c_str(), full_size, full.data(), nullptr));
  return full;
}

std::wstring FullLongPath(const std::wstring& name) {
  return LongPathForm(FullPath(name));
}

// A name as the arguments carry it (WTF-8) as the UTF-16 the wide file
// API takes, in the long form of its full path when that is too long for
// MAX_PATH. None for a name that cannot be carried exactly, or that names
// a stream of a file: it would reach another file than the one it says.
std::optional<std::wstring> WideName(const std::string& name) {
  const std::optional<std::u16string> wide = Utf16FromWtf8(name);
  if (!wide || NamesAStream(*wide))
    return std::nullopt;
  const std::wstring as_wide(wide->begin(), wide->end());
  return NameForFileSystem(as_wide, FullPath(as_wide));
}

// The error of a name that WideName cannot carry.
constexpr int kNameNotCarried = ERROR_INVALID_NAME;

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
  facts.identity_known = false;
  if (!AttributesOf(handle, &tag) || !GetFileInformationByHandle(handle, &info))
    return facts;
  facts.regular = IsRegularWindowsFile(tag.FileAttributes, tag.ReparseTag);
  // The 128-bit id where the file system gives one: on ReFS the 64-bit
  // index is not unique.
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    facts.device = id.VolumeSerialNumber;
    std::memcpy(&facts.inode, id.FileId.Identifier, sizeof facts.inode);
    std::memcpy(&facts.inode_high, id.FileId.Identifier + sizeof facts.inode,
                sizeof facts.inode_high);
  } else {
    facts.device = info.dwVolumeSerialNumber;
    facts.inode =
        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  }
  // Some file systems (WebDAV, some NAS) give every file the id 0.
  facts.identity_known =
      facts.device != 0 && (facts.inode != 0 || facts.inode_high != 0);
  facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // 100-nanosecond ticks; only compared with each other.
  facts.modified_ns = static_cast<std::int64_t>(
      (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    facts.changed_ns = basic.ChangeTime.QuadPart;
  facts.mode = info.dwFileAttributes;
  return facts;
}

// The full path of the open file `handle`, as the system itself gives
// it, whatever name opened it; empty when it cannot be told.
std::wstring FinalPathOf(HANDLE handle) {
  const DWORD size =
      GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  std::wstring path(size, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), size,
                                                 FILE_NAME_NORMALIZED);
  path.resize(length < size ? length : 0);
  return path;
}

// The names of the mark of the file open as `handle` (run_mark.h): in the
// global namespace, then in the session's.
std::array<std::wstring, 2> RunMarkNames(HANDLE handle) {
  const FileFacts facts = FactsOf(handle);
  const std::wstring path = FinalPathOf(handle);
  return {RunMarkName(facts, path, true), RunMarkName(facts, path, false)};
}

// A run's mark on the file open as `handle`, for as long as this lives:
// in the global namespace where this run may make one, else in its
// session's.
class RunMark {
 public:
  RunMark() = default;
  explicit RunMark(HANDLE handle) {
    for (const std::wstring& name : RunMarkNames(handle)) {
      mark_ = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
      if (mark_)
        return;
    }
  }
  ~RunMark() {
    if (mark_)
      CloseHandle(mark_);
  }
  RunMark(RunMark&& other) noexcept : mark_(other.mark_) {
    other.mark_ = nullptr;
  }
  RunMark& operator=(RunMark&& other) noexcept {
    std::swap(mark_, other.mark_);
    return *this;
  }

 private:
  HANDLE mark_ = nullptr;
};

// True when a run has marked the file `wide`. Its attributes alone are
// opened to learn which file it is, which no holder's sharing refuses.
// A mark that this user may not open is there all the same.
bool MarkedByARun(const std::wstring& wide) {
  HANDLE probe = CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE)
    return false;
  const std::array<std::wstring, 2> names = RunMarkNames(probe);
  CloseHandle(probe);
  for (const std::wstring& name : names) {
    HANDLE mark = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    if (mark) {
      CloseHandle(mark);
      return true;
    }
    if (GetLastError() == ERROR_ACCESS_DENIED)
      return true;
  }
  return false;
}

class WindowsInputFile : public InputFile {
 public:
  // The file's `mark`, if any, goes with it.
  explicit WindowsInputFile(HANDLE handle, RunMark mark = {})
      : handle_(handle), mark_(std::move(mark)) {}
  ~WindowsInputFile() override { CloseOnce(&handle_); }

  IoResult Read(char* buffer, std::size_t capacity) override {
    DWORD read = 0;
    const DWORD wanted = capacity > MAXDWORD ? MAXDWORD : DWORD(capacity);
    if (ReadFile(handle_, buffer, wanted, &read, nullptr))
      return {read, 0};
    const DWORD error = GetLastError();
    if (WindowsReadEnded(error))
      return {0, 0};
    return {0, WindowsIoStopCode(error)};
  }
  int Close() override {
    mark_ = RunMark();
    return CloseOnce(&handle_);
  }

 private:
  HANDLE handle_;
  RunMark mark_;
};

class WindowsOutputFile : public OutputFile {
 public:
  // With `flush_on_close`, Close first flushes the file to stable storage.
  // The file's `mark`, if any, goes with it.
  WindowsOutputFile(HANDLE handle, bool flush_on_close, RunMark mark = {})
      : handle_(handle),
        flush_on_close_(flush_on_close),
        mark_(std::move(mark)) {}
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
      mark_ = RunMark();
      return code;
    }
    mark_ = RunMark();
    return CloseOnce(&handle_);
  }

 private:
  HANDLE handle_;
  bool flush_on_close_;
  RunMark mark_;
};

bool Empty(HANDLE handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handle);
}

class WindowsOpenedOutput : public OpenedOutput {
 public:
  explicit WindowsOpenedOutput(HANDLE handle)
      : handle_(handle), facts_(FactsOf(handle)), mark_(handle) {}
  ~WindowsOpenedOutput() override { CloseOnce(&handle_); }

  const FileFacts& Facts() const override { return facts_; }

  Opened<OutputFile> Empty() override {
    if (facts_.regular && !vunda::Empty(handle_))
      return {nullptr, int(GetLastError())};
    auto file =
        std::make_unique<WindowsOutputFile>(handle_, false, std::move(mark_));
    handle_ = INVALID_HANDLE_VALUE;
    return {std::move(file)};
  }

 private:
  HANDLE handle_;
  FileFacts facts_;
  RunMark mark_;
};

// The user this process runs as, from its access token.
class ThisUser {
 public:
  ThisUser() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer_.resize(size);
    if (size == 0 ||
        !GetTokenInformation(token, TokenUser, buffer_.data(), size, &size))
      buffer_.clear();
    CloseHandle(token);
  }

  // Null when the token could not be read.
  PSID sid() const {
    return buffer_.empty()
               ? nullptr
               : reinterpret_cast<const TOKEN_USER*>(buffer_.data())->User.Sid;
  }

 private:
  std::vector<BYTE> buffer_;
};

// True when the volume of `handle` keeps access lists and owners; FAT and
// exFAT keep neither, so there is nothing to make private or carry over.
bool KeepsAccessLists(HANDLE handle) {
  DWORD flags = 0;
  return GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr,
                                       &flags, nullptr, 0) &&
         (flags & FILE_PERSISTENT_ACLS);
}

// The security of the temp file while it is in use: an access list that
// admits only the user this process runs as, inheriting nothing from the
// directory, so that nobody else can open the text before it is in place.
class PrivateSecurity {
 public:
  // Null when this process's user cannot be told.
  static std::unique_ptr<PrivateSecurity> ForThisUser() {
    auto security = std::unique_ptr<PrivateSecurity>(new PrivateSecurity);
    return security->Build() ? std::move(security) : nullptr;
  }

  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  // For CreateFileW: a file it creates is private from its first moment.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

  // Makes the file open as `handle` private again, and reads its access
  // list back to be sure: the file system may have added entries (Wine
  // adds the inherited ones). True when it admits only this user and the
  // system.
  bool Apply(HANDLE handle) {
    if (!KeepsAccessLists(handle))
      return true;
    return SetSecurityInfo(
               handle, SE_FILE_OBJECT,
               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
               nullptr, nullptr, dacl(), nullptr) == ERROR_SUCCESS &&
           AdmitsOnlyThisUser(handle);
  }

 private:
  PrivateSecurity() = default;

  bool Build() {
    PSID user = user_.sid();
    if (!user)
      return false;
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user));
    attributes_ = {sizeof attributes_, &descriptor_, FALSE};
    return InitializeAcl(dacl(), DWORD(acl_.size()), ACL_REVISION) &&
           AddAccessAllowedAce(dacl(), ACL_REVISION, FILE_ALL_ACCESS, user) &&
           InitializeSecurityDescriptor(&descriptor_,
                                        SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, dacl(), FALSE) &&
           SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED,
                                        SE_DACL_PROTECTED);
  }

  PACL dacl() { return reinterpret_cast<PACL>(acl_.data()); }

  bool AdmitsOnlyThisUser(HANDLE handle) {
    PACL read = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, &read, nullptr,
                        &descriptor) != ERROR_SUCCESS)
      return false;
    bool only = read != nullptr;  // no list at all admits everyone
    for (DWORD i = 0; only && i < read->AceCount; ++i) {
      void* entry = nullptr;
      if (!GetAce(read, i, &entry))
        only = false;
      else if (static_cast<ACE_HEADER*>(entry)->AceType ==
               ACCESS_ALLOWED_ACE_TYPE) {
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
        only = EqualSid(sid, user_.sid()) ||
               IsWellKnownSid(sid, WinLocalSystemSid);
      }
    }
    LocalFree(descriptor);
    return only;
  }

  ThisUser user_;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// Only a plain file with no other name may be written as the temp file; a
// link, or a name with other hard links, belongs to someone else.
bool IsPlainFileOfOneName(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return FactsOf(handle).regular && GetFileInformationByHandle(handle, &info) &&
         info.nNumberOfLinks == 1;
}

// Facts of the file that `name` leads to, through links or not, opened
// for nothing but them; none when it leads nowhere.
std::optional<FileFacts> FactsAt(const std::wstring& name, Links links) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS |
      (links == Links::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return std::nullopt;
  const FileFacts facts = FactsOf(handle);
  CloseHandle(handle);
  return facts;
}

// True while `target`, through any links, is still the file `original`
// describes, with the size and content it had when it was read.
bool TargetUnchanged(const std::wstring& target, const FileFacts& original) {
  const std::optional<FileFacts> now = FactsAt(target, Links::Follow);
  return now && now->UnchangedSince(original);
}

// True while `name` still leads to the temp file open as `handle`. The
// file is shared with nobody, so no other process can rename or remove it:
// where the file system tells no identity, its name still leads to it.
bool TempNameLeadsTo(const std::wstring& name, HANDLE handle) {
  const std::optional<FileFacts> by_name = FactsAt(name, Links::DoNotFollow);
  const FileFacts held = FactsOf(handle);
  return by_name && (!held.identity_known || by_name->SameFileAs(held));
}

// Renames the file open as `handle` to `target`, replacing it: by the
// handle, since the file is shared with nobody, not even for a rename by
// name. With POSIX semantics (Windows 10 1709 and later, on NTFS) the
// target may be open in another process, as on Linux, unless that process
// refuses to share deleting it; read-only targets are replaced too (1809
// and later). Where those flags are refused, the older rename.
bool RenameTo(HANDLE handle, const std::wstring& target) {
  const std::wstring full = FullLongPath(target);
  const DWORD name_bytes = DWORD(full.size() * sizeof(wchar_t));
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS |
                  FILE_RENAME_FLAG_POSIX_SEMANTICS | kRenameIgnoringReadOnly;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = name_bytes;
  std::copy(full.begin(), full.end(), rename->FileName);
  rename->FileName[full.size()] = L'\0';
  if (SetFileInformationByHandle(handle, kFileRenameInfoEx, rename,
                                 DWORD(buffer.size())))
    return true;
  rename->Flags = 0;
  rename->ReplaceIfExists = TRUE;
  return SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                    DWORD(buffer.size()));
}

bool SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = attributes;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic,
                                    sizeof basic);
}

// Removes the file open as `handle`. With POSIX semantics (Windows 10 1709
// and later, on NTFS) its name is free at once, even while other processes
// hold it open, as on Linux, and a read-only file goes too (1809 and
// later). Where that is refused (older Windows, FAT, Wine), the older
// call, after which the name would stay until the last handle goes: so a
// file that others may hold, named `name`, is first renamed aside to a name
// of its own. A read-only file loses that attribute first, where this user
// may.
bool RemoveOpenFile(HANDLE handle, const std::wstring* name = nullptr) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag,
                                   sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_READONLY))
    SetAttributes(handle, WithoutReadOnly(tag.FileAttributes));
  constexpr DWORD kPosixDelete =
      FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
  for (DWORD flags : {kPosixDelete | kDeleteIgnoringReadOnly, kPosixDelete}) {
    FILE_DISPOSITION_INFO_EX now{flags};
    if (SetFileInformationByHandle(handle, kFileDispositionInfoEx, &now,
                                   sizeof now))
      return true;
  }
  if (name)
    RenameTo(handle, *name + L"." + std::to_wstring(GetCurrentProcessId()) +
                         L"." + std::to_wstring(GetTickCount64()) +
                         L".removed");
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition);
}

// What the file `wide` shows of the work of whoever holds it: its size
// and last write time, read by name, since the holder shares nothing.
std::optional<FileProgress> ProgressOf(const std::wstring& wide) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  return FileProgress{
      std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow,
      std::int64_t{data.ftLastWriteTime.dwHighDateTime} << 32 |
          data.ftLastWriteTime.dwLowDateTime};
}

// Opens the file `wide`, the file `name`, with `open` (which answers
// INVALID_HANDLE_VALUE and sets the last error when it fails), waiting
// while it is another run's. A sharing violation is another run's only
// where the file bears a run's mark: any other holder is another program,
// refused once that has lasted a moment (kHeldOpenByAnotherProgram). How
// long a run is waited for, and what `report` is told, LockWait decides
// with `patience`. The handle, or INVALID_HANDLE_VALUE with the error in
// `*error`.
template <typename Open>
HANDLE OpenOnceNoRunHoldsIt(const std::wstring& wide, const std::string& name,
                            LockWaitReport* report, Patience patience,
                            Open open, int* error) {
  LockWait wait(name, report, patience);
  for (;;) {
    HANDLE handle = open();
    if (handle != INVALID_HANDLE_VALUE)
      return handle;
    *error = int(GetLastError());
    if (*error != ERROR_SHARING_VIOLATION)
      return INVALID_HANDLE_VALUE;
    const LockHolder holder =
        MarkedByARun(wide) ? LockHolder::Writer : LockHolder::Unmarked;
    *error = wait.Held(holder, ProgressOf(wide), LockWait::Clock::now());
    if (*error != 0)
      return INVALID_HANDLE_VALUE;
    Sleep(DWORD(
        std::chrono::duration_cast<std::chrono::milliseconds>(wait.Pause())
            .count()));
  }
}

// What stands under the temp file's name when a run sets it up is removed,
// never written. Another run's temp file is held shared with nobody, so
// every open of it fails with a sharing violation: that one is waited for.
// Anything else is opened for deletion alone, never through a link, and
// removed: a leftover, one that another program holds open but lets be
// deleted, one held only for its attributes (Explorer, indexers), a
// read-only or another user's file. One that a program holds open and
// lets be read but not deleted cannot be removed, and is no run's: the
// notice, at once. 0, or the error.
int RemoveLeftover(const std::wstring& wide, const std::string& name,
                   LockWaitReport* wait) {
  const auto open_to_delete = [&] {
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (DWORD access :
         {DWORD{DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES},
          DWORD{DELETE | FILE_READ_ATTRIBUTES}}) {
      handle =
          CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (handle != INVALID_HANDLE_VALUE ||
          GetLastError() != ERROR_ACCESS_DENIED)
        break;
    }
    return handle;
  };
  int error = 0;
  HANDLE handle = OpenOnceNoRunHoldsIt(
      wide, name, wait, Patience::WhileProgressing, open_to_delete, &error);
  if (handle == INVALID_HANDLE_VALUE)
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  const bool removed = RemoveOpenFile(handle, &wide);
  error = removed ? 0 : int(GetLastError());
  CloseHandle(handle);
  return error;
}

// Gives up after this many rounds of the name changing under our hands.
constexpr int kMaxAttempts = 100;

class WindowsTempFile : public TempFile {
 public:
  WindowsTempFile(HANDLE handle, HANDLE writer, std::wstring name,
                  std::unique_ptr<PrivateSecurity> security)
      : handle_(handle),
        output_(writer, true),
        name_(std::move(name)),
        security_(std::move(security)),
        mark_(handle) {}
  // Given up unmoved and empty, the file goes with its handle.
  ~WindowsTempFile() override {
    LARGE_INTEGER size{};
    if (!moved_ && GetFileSizeEx(handle_, &size) && size.QuadPart == 0)
      RemoveOpenFile(handle_);
    CloseHandle(handle_);
  }

  OutputFile* Output() override { return &output_; }

  // The input's attributes and access list come along, and the file takes
  // its target's place, unless the target is no longer the file that was
  // read; the flush after the rename makes the new name durable.
  MoveOutcome MoveInto(const std::string& target,
                       const HeldInput& original) override {
    const std::optional<std::wstring> wide_target = WideName(target);
    if (!wide_target)
      return {MoveOutcome::Kind::Failed, kNameNotCarried};
    Win32MoveSteps steps(this, *wide_target, original.Facts());
    return MoveThroughSteps(&steps);
  }

 private:
  // The steps of the move, with Win32 calls on the held file.
  class Win32MoveSteps : public WindowsMoveSteps {
   public:
    Win32MoveSteps(WindowsTempFile* temp, std::wstring target,
                   const FileFacts& original)
        : temp_(temp), target_(std::move(target)), original_(original) {}
    ~Win32MoveSteps() override { LocalFree(descriptor_); }

    bool StillNamed() override {
      return TempNameLeadsTo(temp_->name_, temp_->handle_);
    }

    bool ReadTargetAccess() override {
      if (!KeepsAccessLists(temp_->handle_))
        return true;  // FAT and exFAT keep none
      HANDLE source =
          CreateFileW(target_.c_str(), READ_CONTROL, kShareAll, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (source == INVALID_HANDLE_VALUE)
        return Failed(GetLastError());
      const DWORD read =
          GetSecurityInfo(source, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, &dacl_, nullptr, &descriptor_);
      CloseHandle(source);
      if (read != ERROR_SUCCESS)
        return Failed(read);
      SECURITY_DESCRIPTOR_CONTROL control = 0;
      DWORD revision = 0;
      GetSecurityDescriptorControl(descriptor_, &control, &revision);
      inherits_ = !(control & SE_DACL_PROTECTED);
      return true;
    }

    bool TakeAttributes() override {
      return SetAttributes(temp_->handle_,
                           CarriedWindowsAttributes(original_.mode)) ||
             Failed(GetLastError());
    }

    bool TargetUnchanged() override {
      return vunda::TargetUnchanged(target_, original_);
    }

    // A read-only target cannot be replaced by the older rename, so it
    // loses that attribute just before, and gets it back if the move
    // fails.
    bool Rename() override {
      const DWORD target_attributes = GetFileAttributesW(target_.c_str());
      const bool unlocked =
          target_attributes != INVALID_FILE_ATTRIBUTES &&
          (target_attributes & FILE_ATTRIBUTE_READONLY) &&
          SetFileAttributesW(target_.c_str(),
                             target_attributes & ~FILE_ATTRIBUTE_READONLY);
      if (RenameTo(temp_->handle_, target_)) {
        temp_->moved_ = true;
        return true;
      }
      const DWORD error = GetLastError();
      if (unlocked)
        SetFileAttributesW(target_.c_str(), target_attributes);
      return Failed(error);
    }

    // An inheriting list takes what it inherits from the folder the file
    // is in now, the target's own. Setting a list may clear the read-only
    // attribute on some file systems, so the attributes come again.
    bool ApplyTargetAccess() override {
      if (!descriptor_)
        return true;
      const SECURITY_INFORMATION what =
          DACL_SECURITY_INFORMATION |
          (inherits_ ? UNPROTECTED_DACL_SECURITY_INFORMATION
                     : PROTECTED_DACL_SECURITY_INFORMATION);
      const DWORD set = SetSecurityInfo(temp_->handle_, SE_FILE_OBJECT, what,
                                        nullptr, nullptr, dacl_, nullptr);
      if (set != ERROR_SUCCESS)
        return Failed(set);
      return TakeAttributes();
    }

    bool Flush() override {
      return FlushFileBuffers(temp_->handle_) || Failed(GetLastError());
    }

    void HoldBreaks() override { HoldInterrupt(); }
    void ReleaseBreaks() override { ReleaseInterrupt(); }

    // Made private again, or removed when it cannot be.
    bool StayPrivate() override {
      if (SetAttributes(temp_->handle_, FILE_ATTRIBUTE_NORMAL) &&
          temp_->security_->Apply(temp_->handle_))
        return true;
      RemoveOpenFile(temp_->handle_);
      return false;
    }

    void Remove() override { RemoveOpenFile(temp_->handle_); }
    std::uint32_t Error() override { return error_; }

   private:
    bool Failed(DWORD error) {
      error_ = error;
      return false;
    }

    WindowsTempFile* temp_;
    std::wstring target_;
    const FileFacts& original_;
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    PACL dacl_ = nullptr;
    bool inherits_ = false;
    DWORD error_ = 0;
  };

  HANDLE handle_;
  WindowsOutputFile output_;
  std::wstring name_;
  std::unique_ptr<PrivateSecurity> security_;
  RunMark mark_;
  bool moved_ = false;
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

// In UTF-8 whatever the code page, as the rest of the reason is.
std::string SystemErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = size ? Wtf8FromUtf16(std::u16string(text, text + size))
                           : "error " + std::to_string(error);
  LocalFree(text);
  while (!words.empty() &&
         (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
    words.pop_back();
  return words;
}

Opened<InputFile> RealFileSystem::OpenInput(const std::string& path,
                                            FileFacts* facts) {
  const std::optional<std::wstring> wide = WideName(path);
  if (!wide)
    return {nullptr, kNameNotCarried};
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return {nullptr, int(GetLastError())};
  *facts = FactsOf(handle);
  return {std::make_unique<WindowsInputFile>(handle)};
}

namespace {

// An in-place run's input, held while it is read: shared for reading and
// deleting alone, so that no writer opens it meanwhile, and a run that
// writes it (sharing it with nobody) is waited for. Once it is read, a
// change shows in its facts, which the move compares; Windows tells of
// no writer.
class WindowsHeldInput : public HeldInput {
 public:
  WindowsHeldInput(HANDLE handle, const FileFacts& facts)
      : text_(handle, RunMark(handle)), facts_(facts) {}

  InputFile* Text() override { return &text_; }
  const FileFacts& Facts() const override { return facts_; }
  bool WriterSeen() const override { return false; }

 private:
  WindowsInputFile text_;
  FileFacts facts_;
};

// Opens the file `path` names with `access`, shared for `share`, as
// `disposition` says, once no run holds it (OpenOnceNoRunHoldsIt).
// INVALID_HANDLE_VALUE with the error in `*error` when it cannot.
HANDLE OpenByName(const std::string& path, LockWaitReport* wait, DWORD access,
                  DWORD share, DWORD disposition, int* error) {
  const std::optional<std::wstring> wide = WideName(path);
  if (!wide) {
    *error = kNameNotCarried;
    return INVALID_HANDLE_VALUE;
  }
  return OpenOnceNoRunHoldsIt(
      *wide, path, wait, Patience::WhileHeld,
      [&] {
        return CreateFileW(wide->c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      },
      error);
}

}  // namespace

Opened<HeldInput> RealFileSystem::HoldInput(const std::string& path,
                                            LockWaitReport* wait) {
  int error = 0;
  HANDLE handle =
      OpenByName(path, wait, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                 OPEN_EXISTING, &error);
  if (handle == INVALID_HANDLE_VALUE)
    return {nullptr, error};
  const FileFacts facts = FactsOf(handle);
  if (!facts.regular) {
    CloseHandle(handle);
    return {nullptr, kNotRegularFile};
  }
  return {std::make_unique<WindowsHeldInput>(handle, facts)};
}

// Shared with nobody, as the temp file is, so that a second run into it
// waits for the first, and a program that holds it open is told from a
// run (OpenOnceNoRunHoldsIt).
Opened<OpenedOutput> RealFileSystem::OpenOutput(const std::string& path,
                                                LockWaitReport* wait) {
  int error = 0;
  HANDLE handle = OpenByName(path, wait, GENERIC_WRITE, 0, OPEN_ALWAYS, &error);
  if (handle == INVALID_HANDLE_VALUE)
    return {nullptr, error};
  return {std::make_unique<WindowsOpenedOutput>(handle)};
}

// The temp file is shared with nobody while a run has it open, which is
// also what keeps runs in one directory apart: a second run waits for the
// sharing to end as it would wait for a lock, and says so after about a
// second. It is always a file this run creates, private from its first
// moment, and encrypted from it when the input is: one that is there
// already may have been open to others, or be a link or another user's
// file, so it is removed first.
Opened<TempFile> RealFileSystem::CreateTemp(const std::string& name,
                                            const FileFacts& input,
                                            LockWaitReport* wait) {
  const std::wstring wide = *WideName(name);  // the temp file's own name
  std::unique_ptr<PrivateSecurity> security = PrivateSecurity::ForThisUser();
  if (!security)
    return {nullptr, int(GetLastError())};
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    HANDLE handle = CreateFileW(
        wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0,
        security->attributes(), CREATE_NEW,
        TempFileAttributes(input.mode) | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // A name that is taken, or that a file deleted the older way still
      // holds until its last handle goes (access denied meanwhile).
      const DWORD error = GetLastError();
      const bool taken =
          error == ERROR_FILE_EXISTS ||
          (error == ERROR_ACCESS_DENIED &&
           GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES);
      if (!taken)
        return {nullptr, int(error)};
      if (const int removal = RemoveLeftover(wide, name, wait))
        return {nullptr, removal};
      if (error == ERROR_ACCESS_DENIED)
        Sleep(kDeletedNameRetryMilliseconds);
      continue;
    }
    // Shared with nobody from its creation, so nobody can have given it a
    // second name; checked all the same.
    if (!IsPlainFileOfOneName(handle)) {
      RemoveOpenFile(handle);
      CloseHandle(handle);
      continue;
    }
    HANDLE writer;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(),
                         &writer, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      const DWORD error = GetLastError();
      RemoveOpenFile(handle);
      CloseHandle(handle);
      return {nullptr, int(error)};
    }
    return {std::make_unique<WindowsTempFile>(handle, writer, wide,
                                              std::move(security))};
  }
  return {nullptr, ERROR_CANT_RESOLVE_FILENAME};
}

// A device or a pipe leads to no file; it is not opened to learn that,
// so that the run's own opening is the one connection to it.
std::optional<FileFacts> RealFileSystem::LookUp(const std::string& path,
                                                Links links) {
  const std::optional<std::wstring> wide = WideName(path);
  if (!wide || NamesDevice(*wide))
    return std::nullopt;
  return FactsAt(*wide, links);
}

// Full paths, letter case ignored, as the names of Windows file systems,
// and however their prefixes were written.
bool RealFileSystem::NameOneFile(const std::string& a, const std::string& b) {
  const std::optional<std::wstring> wide_a = WideName(a), wide_b = WideName(b);
  if (!wide_a || !wide_b)
    return false;
  const std::wstring full_a = WithoutDevicePrefix(FullPath(*wide_a));
  const std::wstring full_b = WithoutDevicePrefix(FullPath(*wide_b));
  return CompareStringOrdinal(full_a.c_str(), int(full_a.size()),
                              full_b.c_str(), int(full_b.size()),
                              TRUE) == CSTR_EQUAL;
}

// Names on Windows file systems ignore letter case. Links are not
// followed: a file is never created through one here, since the temp file
// is opened without following reparse points.
bool RealFileSystem::ReachesWorkingDirectoryEntry(const std::string& path,
                                                  std::string_view name) {
  const std::size_t cut = path.find_last_of("/\\:");
  const std::string final_name =
      cut == std::string::npos ? path : path.substr(cut + 1);
  const std::optional<std::wstring> wide = WideName(path);
  if (!SameLetters(final_name, name) || !wide || NamesDevice(*wide))
    return false;
  // The separator stays, so that "\\vunda.tmp" and "C:vunda.tmp" keep theirs.
  const std::string directory =
      cut == std::string::npos ? "." : path.substr(0, cut + 1);
  const std::optional<FileFacts> in = LookUp(directory, Links::Follow);
  const std::optional<FileFacts> working = LookUp(".", Links::Follow);
  if (in && working && in->identity_known && working->identity_known)
    return in->SameFileAs(*working);
  return NameOneFile(directory, ".");
}

std::string RealFileSystem::WorkingDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring directory(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, directory.data());
  if (length == 0 || length >= size)
    return ".";
  directory.resize(length);
  return Wtf8FromUtf16(std::u16string(directory.begin(), directory.end()));
}

}  // namespace vunda
