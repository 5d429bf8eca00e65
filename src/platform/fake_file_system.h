#ifndef VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_
#define VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_

// An in-memory file system for tests: one directory of files and links to
// them. It records every move, tells whether the temp file's lock is held,
// and makes the underlying reads, writes and closes of the files it opens
// fail on demand.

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

  std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                       bool regular_only,
                                       FileFacts* facts) override {
    File* file = Find(path);
    if (!file || (regular_only && !file->facts.regular))
      return nullptr;
    *facts = file->facts;
    auto input = std::make_unique<FakeInputFile>(file->content, read_chunk);
    if (faults.fail_read)
      input->FailRead(faults.fail_read, faults.code);
    input->FailClose(faults.input_close_code);
    return input;
  }

  std::unique_ptr<OpenedOutput> OpenOutput(const std::string& path) override;

  std::unique_ptr<TempFile> CreateTemp(const std::string& name) override;

  std::optional<FileFacts> LookUp(const std::string& path,
                                  Links follow) override {
    auto link = links.find(path);
    if (link != links.end() && !link->second.hard &&
        follow == Links::DoNotFollow)
      return link->second.own_facts;
    File* file = Find(path);
    if (!file)
      return std::nullopt;
    return file->facts;
  }

  bool NamesWorkingDirectoryEntry(const std::string& path,
                                  std::string_view name) override {
    return path == name || path == "./" + std::string(name);
  }

  // The file `path` leads to, through a link; null when there is none.
  File* Find(const std::string& path) {
    auto link = links.find(path);
    auto found = files.find(link == links.end() ? path : link->second.target);
    return found == files.end() ? nullptr : &found->second;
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
  bool refuse_creation = false;
  bool refuse_moves = false;
  bool temp_locked = false;  // while a run holds the temp file

 private:
  FileFacts NewFacts() {
    FileFacts facts;
    facts.regular = true;
    facts.device = 1;
    facts.inode = ++last_inode_;
    facts.mode = 0644;
    return facts;
  }

  std::uint64_t last_inode_ = 0;
};

class FakeOpenedOutput : public OpenedOutput {
 public:
  FakeOpenedOutput(FakeFileSystem* files, FakeFileSystem::File* file)
      : files_(files), file_(file) {}

  const FileFacts& Facts() const override { return file_->facts; }

  std::unique_ptr<OutputFile> Empty() override {
    file_->content.clear();
    return files_->OpenFaultyOutput(&file_->content);
  }

 private:
  FakeFileSystem* files_;
  FakeFileSystem::File* file_;
};

class FakeTempFile : public TempFile {
 public:
  FakeTempFile(FakeFileSystem* files, std::string name)
      : files_(files),
        name_(std::move(name)),
        output_(files->OpenFaultyOutput(&files->files[name_].content)) {
    files_->temp_locked = true;
  }
  ~FakeTempFile() override { files_->temp_locked = false; }

  OutputFile* Output() override { return output_.get(); }

  bool MoveInto(const std::string& target, const FileFacts&) override {
    if (files_->refuse_moves)
      return false;
    files_->moves.push_back(name_ + " -> " + target);
    files_->links.erase(target);
    files_->files[target] = files_->files[name_];
    files_->files.erase(name_);
    return true;
  }

 private:
  FakeFileSystem* files_;
  std::string name_;
  std::unique_ptr<OutputFile> output_;
};

inline std::unique_ptr<OpenedOutput> FakeFileSystem::OpenOutput(
    const std::string& path) {
  if (refuse_creation)
    return nullptr;
  File* file = Find(path);
  if (!file) {
    Add(path, "");
    file = &files[path];
  }
  return std::make_unique<FakeOpenedOutput>(this, file);
}

inline std::unique_ptr<TempFile> FakeFileSystem::CreateTemp(
    const std::string& name) {
  if (refuse_creation)
    return nullptr;
  Add(name, "");
  return std::make_unique<FakeTempFile>(this, name);
}

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_
