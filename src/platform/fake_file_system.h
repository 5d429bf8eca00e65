#ifndef VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_
#define VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_

// An in-memory file system for tests: one directory of files and links to
// them. It records every move, tells whether the temp file's lock is held,
// makes the underlying reads, writes and closes of the files it opens fail
// on demand, and lets a test act as another process would at chosen
// moments.

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linefile/fake_files.h"
#include "platform/file_system.h"

namespace vunda {

// Which underlying operation of the files opened from now on fails.
struct FaultPlan {
  int fail_read = 0;  // this read (from 1) fails with `code`
  // The output fills at this byte: the write there fails with `code`.
  std::optional<std::size_t> fail_write_at;
  int input_close_code = 0;
  int output_close_code = 0;
  int code = 0;
};

class FakeFileSystem : public FileSystem {
 public:
  struct File {
    std::string content;
    FileFacts facts;
  };

  void Add(const std::string& path, std::string content) {
    links.erase(path);
    files[path] = File{std::move(content), NewFacts()};
  }

  // Makes `name` another name of the file `target`: a symbolic link, or
  // with `hard` a second directory entry of the same file.
  void Link(const std::string& name, const std::string& target, bool hard) {
    links[name] = LinkEntry{target, hard, NewFacts()};
  }

  Opened<InputFile> OpenInput(const std::string& path,
                              FileFacts* facts) override {
    File* file = Find(path);
    if (!file)
      return {nullptr, ENOENT};
    *facts = FactsOf(*file);
    return {OpenFaultyInput(*file)};
  }

  Opened<HeldInput> HoldInput(const std::string& path,
                              LockWaitReport* wait) override;

  Opened<OpenedOutput> OpenOutput(const std::string& path,
                                  LockWaitReport* wait) override;

  Opened<TempFile> CreateTemp(const std::string& name, const FileFacts& input,
                              LockWaitReport* wait) override;

  std::optional<FileFacts> LookUp(const std::string& path,
                                  Links follow) override {
    auto link = links.find(path);
    if (link != links.end() && !link->second.hard &&
        follow == Links::DoNotFollow)
      return link->second.own_facts;
    File* file = Find(path);
    if (!file)
      return std::nullopt;
    return FactsOf(*file);
  }

  bool NameOneFile(const std::string& a, const std::string& b) override {
    return Resolved(a) == Resolved(b);
  }

  // The one directory is the working directory; symbolic links lead on,
  // whether or not their target exists.
  std::string WorkingDirectory() override { return "/work"; }

  bool ReachesWorkingDirectoryEntry(const std::string& path,
                                    std::string_view name) override {
    for (std::string step = path;;) {
      if (step == name || step == "./" + std::string(name))
        return true;
      auto link = links.find(step);
      if (link == links.end() || link->second.hard)
        return false;
      step = link->second.target;
    }
  }

  // What is known of `file` now: its size follows its content.
  static FileFacts FactsOf(const File& file) {
    FileFacts facts = file.facts;
    facts.size = file.content.size();
    return facts;
  }

  // The file `path` leads to, through a link; null when there is none.
  File* Find(const std::string& path) {
    auto found = files.find(Resolved(path));
    return found == files.end() ? nullptr : &found->second;
  }

  std::unique_ptr<InputFile> OpenFaultyInput(const File& file) {
    auto input = std::make_unique<FakeInputFile>(file.content, read_chunk);
    if (faults.fail_read)
      input->FailRead(faults.fail_read, faults.code);
    input->FailClose(faults.input_close_code);
    return input;
  }

  std::unique_ptr<OutputFile> OpenFaultyOutput(std::string* sink) {
    auto output = std::make_unique<FakeOutputFile>(sink);
    if (faults.fail_write_at)
      output->FailAt(*faults.fail_write_at, faults.code);
    output->FailClose(faults.output_close_code);
    return output;
  }

  struct LinkEntry {
    std::string target;
    bool hard;
    FileFacts own_facts;  // a symbolic link's own entry
  };

  std::map<std::string, File> files;
  std::map<std::string, LinkEntry> links;
  std::vector<std::string> moves;  // "from -> to", in order
  FaultPlan faults;
  std::size_t read_chunk = 4096;
  bool refuse_creation = false;  // creating a file fails with EACCES
  bool refuse_moves = false;     // moving the temp file fails with EXDEV
  // Another run holds every file this run locks, for a while.
  bool held_by_another_run = false;
  int move_flush_error = 0;   // flushing a move fails with this error
  int move_access_error = 0;  // the access list fails, after the move
  int move_owner_error = 0;   // the target's owner cannot be given
  // The files made from now on have no identity the file system tells,
  // as on WebDAV, where every file's id is 0.
  bool identities_unknown = false;
  // The files this run holds locked or leased now, by the name of their
  // entry: its named output, its held input and its temp file. A run that
  // would lock a file it holds already would wait for itself for ever.
  std::vector<std::string> held;
  bool writer_seen = false;  // another process opens the held input
  // Called as another process would act: before an output is opened, and
  // before the temp file is moved.
  std::function<void()> before_open_output;
  std::function<void()> before_move;

  // Takes the lock on the file whose entry is `file` for this run, as the
  // real one waits for it; false when this run holds it already.
  bool Take(const std::string& file, LockWaitReport* wait) {
    for (const std::string& own : held) {
      if (own == file)
        return false;
    }
    if (held_by_another_run) {
      wait->WaitBegins(file);
      wait->StillWaiting(file, LockHolder::Writer);
    }
    held.push_back(file);
    return true;
  }
  void Release(const std::string& file) { std::erase(held, file); }

  // The name of the file that `path` leads to.
  std::string Resolved(const std::string& path) const {
    auto link = links.find(path);
    return link == links.end() ? path : link->second.target;
  }

 private:
  FileFacts NewFacts() {
    FileFacts facts;
    facts.regular = true;
    facts.device = 1;
    facts.inode = identities_unknown ? 0 : ++last_inode_;
    facts.identity_known = !identities_unknown;
    facts.mode = 0644;
    return facts;
  }

  std::uint64_t last_inode_ = 0;
};

// Holds the lock on its file, `entry`, until it goes, which the run's
// emptied output never outlives.
class FakeOpenedOutput : public OpenedOutput {
 public:
  FakeOpenedOutput(FakeFileSystem* files, std::string entry)
      : files_(files),
        entry_(std::move(entry)),
        facts_(FakeFileSystem::FactsOf(files->files[entry_])) {}
  ~FakeOpenedOutput() override { files_->Release(entry_); }

  const FileFacts& Facts() const override { return facts_; }

  Opened<OutputFile> Empty() override {
    std::string* content = &files_->files[entry_].content;
    content->clear();
    return {files_->OpenFaultyOutput(content)};
  }

 private:
  FakeFileSystem* files_;
  std::string entry_;
  FileFacts facts_;
};

class FakeHeldInput : public HeldInput {
 public:
  FakeHeldInput(FakeFileSystem* files, std::string entry)
      : files_(files),
        entry_(std::move(entry)),
        text_(files->OpenFaultyInput(files->files[entry_])),
        facts_(FakeFileSystem::FactsOf(files->files[entry_])) {}
  ~FakeHeldInput() override { files_->Release(entry_); }

  InputFile* Text() override { return text_.get(); }
  const FileFacts& Facts() const override { return facts_; }
  bool WriterSeen() const override { return files_->writer_seen; }

 private:
  FakeFileSystem* files_;
  std::string entry_;
  std::unique_ptr<InputFile> text_;
  FileFacts facts_;
};

class FakeTempFile : public TempFile {
 public:
  FakeTempFile(FakeFileSystem* files, std::string name)
      : files_(files),
        name_(std::move(name)),
        output_(files->OpenFaultyOutput(&files->files[name_].content)) {}
  ~FakeTempFile() override {
    auto temp = files_->files.find(name_);
    if (!moved_ && temp != files_->files.end() && temp->second.content.empty())
      files_->files.erase(temp);
    files_->Release(name_);
  }

  OutputFile* Output() override { return output_.get(); }

  MoveOutcome MoveInto(const std::string& target,
                       const HeldInput& original) override {
    if (files_->before_move)
      files_->before_move();
    if (files_->refuse_moves) {
      MoveOutcome failed{MoveOutcome::Kind::Failed, EXDEV, true};
      failed.rename_refused = failed.text_kept = true;
      return failed;
    }
    if (files_->move_owner_error) {
      files_->files.erase(name_);
      return {MoveOutcome::Kind::OwnerNotGiven, files_->move_owner_error};
    }
    const FakeFileSystem::File* now = files_->Find(target);
    if (!now ||
        !FakeFileSystem::FactsOf(*now).UnchangedSince(original.Facts()) ||
        original.WriterSeen()) {
      files_->files.erase(name_);
      return {MoveOutcome::Kind::TargetChanged};
    }
    files_->moves.push_back(name_ + " -> " + target);
    files_->links.erase(target);
    files_->files[target] = files_->files[name_];
    files_->files.erase(name_);
    moved_ = true;
    if (files_->move_access_error)
      return {MoveOutcome::Kind::AccessNotCarried, files_->move_access_error};
    if (files_->move_flush_error)
      return {MoveOutcome::Kind::NotDurable, files_->move_flush_error};
    return {MoveOutcome::Kind::Durable};
  }

 private:
  FakeFileSystem* files_;
  std::string name_;
  std::unique_ptr<OutputFile> output_;
  bool moved_ = false;
};

inline Opened<OpenedOutput> FakeFileSystem::OpenOutput(const std::string& path,
                                                       LockWaitReport* wait) {
  if (before_open_output)
    before_open_output();
  if (refuse_creation)
    return {nullptr, EACCES};
  const std::string entry = Resolved(path);
  if (!Find(entry))
    Add(entry, "");
  if (!Take(entry, wait))
    return {nullptr, EDEADLK};
  return {std::make_unique<FakeOpenedOutput>(this, entry)};
}

inline Opened<HeldInput> FakeFileSystem::HoldInput(const std::string& path,
                                                   LockWaitReport* wait) {
  File* file = Find(path);
  if (!file)
    return {nullptr, ENOENT};
  if (!file->facts.regular)
    return {nullptr, kNotRegularFile};
  const std::string entry = Resolved(path);
  if (!Take(entry, wait))
    return {nullptr, EDEADLK};
  return {std::make_unique<FakeHeldInput>(this, entry)};
}

inline Opened<TempFile> FakeFileSystem::CreateTemp(const std::string& name,
                                                   const FileFacts&,
                                                   LockWaitReport* wait) {
  if (refuse_creation)
    return {nullptr, EACCES};
  if (!Take(name, wait))
    return {nullptr, EDEADLK};
  Add(name, "");
  return {std::make_unique<FakeTempFile>(this, name)};
}

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_
