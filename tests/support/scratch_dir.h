#ifndef VUNDA_TESTS_SUPPORT_SCRATCH_DIR_H_
#define VUNDA_TESTS_SUPPORT_SCRATCH_DIR_H_

// A fresh temporary directory for one test, removed afterwards, with
// helpers to write and read its files.

#include <sys/stat.h>

#include <string>
#include <vector>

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
// The full path of `path` with every link resolved, as getcwd tells a
// directory.
std::string RealPath(const std::string& path);
// What lstat tells of `path`; all zero when it cannot.
struct stat StatOf(const std::string& path);
// True when `a` and `b` lie on one file system.
bool OnOneFileSystem(const std::string& a, const std::string& b);
// The lines of `text`, without their LFs.
std::vector<std::string> Lines(const std::string& text);

// What the file open as `fd` is now: how many names it has, and its text.
struct OpenFile {
  unsigned long names;
  std::string text;
};
OpenFile StateOf(int fd);

}  // namespace vunda_test

#endif  // VUNDA_TESTS_SUPPORT_SCRATCH_DIR_H_
