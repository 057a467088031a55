#pragma once
// Which file a name stood for when it was looked at: the file system's
// device and the inode. A file is the same file under any of its names and
// whatever was put in its place since is another one, so it is what a disk
// is recognised by, never the text of its path.

#include <sys/stat.h>

#include <cstdint>

namespace vs {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  // A stack made from names alone (in memory) knows no files.
  bool known() const { return inode != 0; }
  bool operator==(const FileIdentity&) const = default;
  auto operator<=>(const FileIdentity&) const = default;
};

inline FileIdentity fileIdentityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace vs
