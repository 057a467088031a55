#pragma once
// Which file a name stood for when it was looked at: the file system's
// device and the inode. A file is the same file under any of its names and
// whatever was put in its place since is another one, so it is what a disk
// is recognised by, never the text of its path.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <optional>
#include <string>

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

// What a drive's disk is, to tell whether two drives stand for one disk: a
// block device by its device number, whatever node or link names it
// (/dev/sdb, /dev/disk/by-id/usb-...); anything else by its file.
struct DiskIdentity {
  bool blockDevice = false;
  std::uint64_t device = 0;  // a block device's own number (st_rdev); else st_dev
  std::uint64_t inode = 0;   // 0 for a block device
  bool operator==(const DiskIdentity&) const = default;
  auto operator<=>(const DiskIdentity&) const = default;
};

inline DiskIdentity blockDeviceIdentity(unsigned major, unsigned minor) {
  return DiskIdentity{true, static_cast<std::uint64_t>(makedev(major, minor)), 0};
}

inline DiskIdentity diskIdentityOf(const struct stat& info) {
  if (S_ISBLK(info.st_mode)) return DiskIdentity{true, static_cast<std::uint64_t>(info.st_rdev), 0};
  return DiskIdentity{false, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

inline DiskIdentity diskIdentityOf(const FileIdentity& file) { return DiskIdentity{false, file.device, file.inode}; }

// What the path names now, links followed; nullopt when it cannot be looked
// at. Only for comparing drives: a disk is opened and judged on its own.
inline std::optional<DiskIdentity> diskIdentityOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return diskIdentityOf(info);
}

}  // namespace vs
