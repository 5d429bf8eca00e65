#ifndef VUNDA_TESTS_SCRATCH_DIR_H_
#define VUNDA_TESTS_SCRATCH_DIR_H_

// A fresh temporary directory for one test, removed afterwards, with
// helpers to write and read its files.

#include <string>

namespace vunda_test {

class ScratchDir {
 public:
  // Made under $TMPDIR or /tmp, or under `parent` when given.
  explicit ScratchDir(const std::string& parent = "");
  ~ScratchDir();

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
// The file's content; "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// What the file open as `fd` is now: how many names it has, and its text.
struct OpenFile {
  unsigned long names;
  std::string text;
};
OpenFile StateOf(int fd);

}  // namespace vunda_test

#endif  // VUNDA_TESTS_SCRATCH_DIR_H_
