#ifndef VUNDA_PLATFORM_FILE_SYSTEM_H_
#define VUNDA_PLATFORM_FILE_SYSTEM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "linefile/file_port.h"
#include "platform/lock_wait.h"

namespace vunda {

// What the run needs to know of a file: what kind it is, which file it is
// (whatever name reached it), whether it changed, and the attributes a
// replacement carries over.
struct FileFacts {
  bool regular = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t inode_high = 0;  // of a 128-bit file id (ReFS), else 0
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // the last change of its content
  // The last change of its content or attributes, as the system itself
  // keeps it: unlike the modification time, no user can set it back.
  std::int64_t changed_ns = 0;
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  // The access list kept beside the mode where the platform has one (on
  // Linux the POSIX access ACL, as its extended attribute holds it), as
  // HoldInput read it: empty for none.
  std::string access_list;
  // Why the access list could not be read (the platform's error number),
  // or 0 when it was.
  int access_list_error = 0;

  // Whether the file system told which file this is: some (WebDAV, some
  // NAS) give every file the id 0, which says nothing.
  bool identity_known = true;

  // Whether `owner` and `group` are the file's own, as HoldInput tells:
  // in a user namespace every id it does not map shows as one overflow id
  // (65534), which may be an id of the namespace's own as well.
  bool owner_known = true;
  bool group_known = true;

  // Never true of a file whose identity is unknown: two such files could
  // be any two files.
  bool SameFileAs(const FileFacts& other) const {
    return identity_known && other.identity_known && device == other.device &&
           inode == other.inode && inode_high == other.inode_high;
  }
  // The same file, with the size and content it had when `other` was
  // taken. Where neither identity is known, the file that the same name
  // led to then is taken for it when its size and times are the same.
  bool UnchangedSince(const FileFacts& other) const {
    const bool same =
        SameFileAs(other) || (!identity_known && !other.identity_known);
    return same && size == other.size && modified_ns == other.modified_ns &&
           changed_ns == other.changed_ns;
  }
};

// Whether a look-up goes on through a symbolic link to the file it names.
enum class Links { Follow, DoNotFollow };

// A file opened, or the reason it was not: the platform's error number,
// or one of the run's own errors below.
template <typename File>
struct Opened {
  std::unique_ptr<File> file;
  int error = 0;
};

// An input that must be a regular file and is not.
inline constexpr int kNotRegularFile = -1;
// An in-place input that a program that is no run has open for writing
// now: replacing it would lose that program's writes.
inline constexpr int kOpenForWritingByAnotherProgram = -5;
// A leftover temp file of another user's that this user may not remove
// from its directory (a sticky one), so that no wait for it can end with
// a temp file of this run's.
inline constexpr int kLeftoverOfAnotherUser = -6;

// An output file opened for writing but not yet emptied, so that the run
// can first make sure which file its name reached. A regular file is held
// under this run's exclusive lock from its opening until it is closed, so
// that no two runs write one file; where the file system cannot lock, it
// is used without the lock.
class OpenedOutput {
 public:
  virtual ~OpenedOutput() = default;

  virtual const FileFacts& Facts() const = 0;

  // Empties the file and hands it over for writing, still locked.
  virtual Opened<OutputFile> Empty() = 0;
};

// The input of an in-place run, held from before its first read until the
// run has put its text in the input's place or given up, so that no other
// run writes the file meanwhile and what another process does to it is
// seen. Where the platform can tell (a lease on Linux), it also notes any
// other process that opens the file for writing.
class HeldInput {
 public:
  virtual ~HeldInput() = default;

  // The text to convert, read once; its Close ends the reading, not the
  // hold.
  virtual InputFile* Text() = 0;

  // The file as it was once held: what its name must still lead to,
  // unchanged, when it is replaced.
  virtual const FileFacts& Facts() const = 0;

  // True once another process has opened the file for writing or
  // truncated it since the hold began, where the platform tells.
  virtual bool WriterSeen() const = 0;
};

// How TempFile::MoveInto ended.
struct MoveOutcome {
  enum class Kind {
    Durable,           // in place, and the rename is on stable storage
    NotDurable,        // in place, but flushing the rename failed with `error`
    AccessNotCarried,  // in place, admitting only its owner: the target's
                       // access list could not be given (Windows)
    TargetChanged,     // not moved: the target is no longer the file read;
                       // the temp file is removed
    OwnerNotGiven,     // not moved: the target's owner could not be given
                       // to the temp file, for `error`; it is removed
    Failed,            // not moved: the temp file stays, private, or is removed
  };
  Kind kind;
  // The platform's error number, for NotDurable, AccessNotCarried,
  // OwnerNotGiven and Failed.
  int error = 0;
  // For Failed: the temp file lies on another file system than the target.
  bool other_file_system = false;
  // For Failed: the rename itself was refused, by the target's directory.
  bool rename_refused = false;
  // For Failed: the temp file stays, private, with the converted text.
  bool text_kept = false;
  // Moved, but the target's group could not be given, for this error: the
  // file's group then has no access to it. 0 when it was given.
  int group_error = 0;
};

// The file through which an in-place run writes before it takes its
// target's place. It is this run's alone: a file it created, never reached
// through a link, held for the run's whole length where the file system
// allows (a second run waits for it: a lock on Linux, sharing with nobody
// on Windows), and readable by its owner alone until it is moved into
// place. Given up without being moved, it is removed when it is empty.
class TempFile {
 public:
  virtual ~TempFile() = default;

  // The file to write the converted text through. Its Close flushes the
  // text to stable storage; the file stays held until this object goes.
  virtual OutputFile* Output() = 0;

  // Gives the file the attributes of `original` (its mode, owner, group
  // and access list; on Windows the target's access list and attributes),
  // never granting more on the way than the result does, and renames it to
  // `target` in one step, so that `target` always holds either its old or
  // its new content, then makes the rename itself durable. Nothing is
  // moved unless `target` still leads to the held file, unchanged and
  // seen by no writer, nor unless the file has the original's owner.
  virtual MoveOutcome MoveInto(const std::string& target,
                               const HeldInput& original) = 0;
};

// The file operations of a run. The real one works on the platform's file
// system; tests put a fake in its place to see and break every operation.
// Operations report failure in what they return, with the platform's error
// number, whose words SystemErrorText gives.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens `path` for reading, and fills `facts`. A directory is refused.
  virtual Opened<InputFile> OpenInput(const std::string& path,
                                      FileFacts* facts) = 0;

  // Opens `path`, a regular file, as the input of an in-place run and
  // holds it, waiting while another run writes it (said to `wait` after a
  // while); its facts are taken once it is held, its access list
  // included. Anything but a regular file is refused at once
  // (kNotRegularFile), without waiting for a named pipe's writer.
  virtual Opened<HeldInput> HoldInput(const std::string& path,
                                      LockWaitReport* wait) = 0;

  // Opens `path` for writing, creating it when missing, but does not yet
  // empty it. A regular file is locked first, waiting while another run
  // writes it (said to `wait` after a while), and opened again when its
  // name has since come to lead to another file. A lock that may be held
  // by a mere reader is waited for a few seconds only, then
  // kLockedByAnotherProgram.
  virtual Opened<OpenedOutput> OpenOutput(const std::string& path,
                                          LockWaitReport* wait) = 0;

  // Sets up the temp file `name` in the working directory, waiting while
  // another run holds it (said to `wait` after a while), and hands it over
  // empty: always a file this run creates, private to this user, or where
  // the file system keeps no modes no more open than `input`, whose text
  // it is to take. Whatever stands under the name is removed first, once
  // no run holds it. When it cannot be set up, nothing new is left under
  // the name.
  virtual Opened<TempFile> CreateTemp(const std::string& name,
                                      const FileFacts& input,
                                      LockWaitReport* wait) = 0;

  // Facts of the file that `path` leads to; none when it leads nowhere.
  virtual std::optional<FileFacts> LookUp(const std::string& path,
                                          Links links) = 0;

  // True when `a` and `b` name one file by their full paths (letter case
  // ignored where the platform's names ignore it), for the files whose
  // identity the file system does not tell.
  virtual bool NameOneFile(const std::string& a, const std::string& b) = 0;

  // True when `path` names the entry `name` of the working directory, or
  // is a symbolic link whose chain of links passes through that entry,
  // whether or not a file stands there: creating `path` could make it.
  virtual bool ReachesWorkingDirectoryEntry(const std::string& path,
                                            std::string_view name) = 0;

  // The working directory's full path, to name it in a reason; "." when
  // it cannot be told.
  virtual std::string WorkingDirectory() = 0;
};

// The platform's own words for `error`, an error number that its file
// operations report.
std::string SystemErrorText(int error);

class RealFileSystem : public FileSystem {
 public:
  Opened<InputFile> OpenInput(const std::string& path,
                              FileFacts* facts) override;
  Opened<HeldInput> HoldInput(const std::string& path,
                              LockWaitReport* wait) override;
  Opened<OpenedOutput> OpenOutput(const std::string& path,
                                  LockWaitReport* wait) override;
  Opened<TempFile> CreateTemp(const std::string& name, const FileFacts& input,
                              LockWaitReport* wait) override;
  std::optional<FileFacts> LookUp(const std::string& path,
                                  Links links) override;
  bool NameOneFile(const std::string& a, const std::string& b) override;
  bool ReachesWorkingDirectoryEntry(const std::string& path,
                                    std::string_view name) override;
  std::string WorkingDirectory() override;
};

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FILE_SYSTEM_H_
