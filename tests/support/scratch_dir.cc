/*
 * Gives each test a directory of its own and plain views of the files in it. The constructor
 * settles the path that the destructor later clears, so a file there lasts no longer than its
 * object. The free functions keep no state between calls and work on whatever path or descriptor
 * they get.
 */
#include "tests/support/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vunda_test {

std::string RealPath(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::canonical(path, ignored).string();
}

ScratchDir::ScratchDir(const std::string& parent) {
  std::string base = parent;
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = base + "/vunda-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so `pattern` then holds the real path.
  if (!mkdtemp(pattern.data()))
    std::abort();
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Without the owner's bits, which a test may have taken away, the directory could not be
  // emptied.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link exists too.
  return lstat(path.c_str(), &st) == 0;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

bool OnOneFileSystem(const std::string& a, const std::string& b) {
  return StatOf(a).st_dev == StatOf(b).st_dev;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // "a\n\nb\n" gives "a", "", "b": an LF at the end starts no further line.
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

OpenFile StateOf(int fd) {
  struct stat st {};
  fstat(fd, &st);
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  // pread leaves the descriptor's offset where it was.
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return {static_cast<unsigned long>(st.st_nlink), text};
}

}  // namespace vunda_test
