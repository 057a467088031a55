#pragma once
// Real host directories for tests: a fresh temporary directory, and a small
// tmpfs mounted on one (as root) to make a disk really fill up.

#include <optional>
#include <string>

namespace vs::testing {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> read(const std::string& name) const;
  // chmod; 0444 makes a file read-only, 0555 a directory.
  void setMode(const std::string& name, unsigned mode) const;

 private:
  std::string path_;
};

// A tmpfs of `bytes` (and at most `inodes` entries, 0 for no limit) mounted
// on a temporary directory; mounted() is false where mounting is not allowed.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(unsigned long bytes, unsigned inodes = 0);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const TempDirectory& directory() const { return dir_; }
  // Fills the rest of the file system with one file of that name.
  void fill(const std::string& name) const;
  // Makes the file system read-only, as a write-protected disk.
  bool remountReadOnly() const;

 private:
  TempDirectory dir_;
  std::string options_;
  bool mounted_ = false;
};

}  // namespace vs::testing
