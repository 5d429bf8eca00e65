#ifndef VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_
#define VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_

// An in-memory file system for tests: it records every move and makes the
// underlying reads, writes and closes of the files it opens fail on demand.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "linefile/fake_files.h"
#include "platform/file_system.h"

namespace vunda {

// Which underlying operation of the files opened from now on fails.
struct FaultPlan {
  int fail_read = 0;      // this read (from 1) fails with `code`
  int fail_write = 0;     // this write fails with `code`
  int shorten_write = 0;  // this write moves only `shortened_to` bytes
  std::size_t shortened_to = 0;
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
    files[path] = File{std::move(content), NewFacts()};
  }

  std::unique_ptr<InputFile> OpenInput(const std::string& path,
                                       FileFacts* facts) override {
    auto found = files.find(path);
    if (found == files.end())
      return nullptr;
    *facts = found->second.facts;
    auto input = std::make_unique<FakeInputFile>(found->second.content,
                                                 read_chunk);
    if (faults.fail_read)
      input->FailRead(faults.fail_read, faults.code);
    input->FailClose(faults.input_close_code);
    return input;
  }

  std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override {
    if (refuse_creation)
      return nullptr;
    File& file = files[path];
    file.content.clear();
    if (!file.facts.regular)
      file.facts = NewFacts();
    return OpenFaultyOutput(&file.content);
  }

  std::unique_ptr<TempFile> CreateTemp(const std::string& name) override;

  std::optional<FileFacts> LookUpFile(const std::string& path) override {
    auto found = files.find(path);
    if (found == files.end())
      return std::nullopt;
    return found->second.facts;
  }

  std::optional<FileFacts> LookUpEntry(const std::string& path) override {
    return LookUpFile(path);
  }

  std::unique_ptr<OutputFile> OpenFaultyOutput(std::string* sink) {
    auto output = std::make_unique<FakeOutputFile>(sink);
    if (faults.fail_write)
      output->FailWrite(faults.fail_write, faults.code);
    if (faults.shorten_write)
      output->ShortenWrite(faults.shorten_write, faults.shortened_to);
    output->FailClose(faults.output_close_code);
    return output;
  }

  std::map<std::string, File> files;
  std::vector<std::string> moves;  // "from -> to", in order
  FaultPlan faults;
  std::size_t read_chunk = 4096;
  bool refuse_creation = false;
  bool refuse_moves = false;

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

class FakeTempFile : public TempFile {
 public:
  FakeTempFile(FakeFileSystem* files, std::string name)
      : files_(files), name_(std::move(name)) {}

  std::unique_ptr<OutputFile> OpenOutput() override {
    return files_->OpenFaultyOutput(&files_->files[name_].content);
  }

  bool MoveInto(const std::string& target, const FileFacts&) override {
    if (files_->refuse_moves)
      return false;
    files_->moves.push_back(name_ + " -> " + target);
    files_->files[target] = files_->files[name_];
    files_->files.erase(name_);
    return true;
  }

 private:
  FakeFileSystem* files_;
  std::string name_;
};

inline std::unique_ptr<TempFile> FakeFileSystem::CreateTemp(
    const std::string& name) {
  if (refuse_creation)
    return nullptr;
  Add(name, "");
  return std::make_unique<FakeTempFile>(this, name);
}

}  // namespace vunda

#endif  // VUNDA_PLATFORM_FAKE_FILE_SYSTEM_H_
