/*
 * Decides whether a host file or folder may be written to, and gives the reason in words when it
 * may not. The checks report through FileOutcome, where a default value means no objection, while
 * the open helpers return a descriptor or -1 and the folder sync returns an errno. The refusals
 * judge a stat result or an open descriptor and change nothing themselves.
 */
#include "platform/files/file_outcome.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vs {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

FileOutcome errnoOutcome(int error) {
  // The one cause that strerror leaves unnamed: a limit of this process.
  if (error == EFBIG)
    return {error, "file too large: past the file-size limit (ulimit -f) or the file system's largest file"};
  // Error 0 gets empty words, because strerror would supply a text for success too.
  return FileOutcome{error, error == 0 ? "" : std::strerror(error)};
}

FileOutcome symbolicLinkRefusal() { return {ELOOP, "a symbolic link; nothing is written through a link"}; }

// The link test works only on a result of lstat or of a descriptor opened on the link itself; stat
// would already have followed it.
FileOutcome refusalToWrite(const struct stat& st, bool otherNamesAllowed) {
  if (S_ISLNK(st.st_mode)) return symbolicLinkRefusal();
  if (S_ISDIR(st.st_mode)) return {EISDIR, "a folder, not a file"};
  if (!S_ISREG(st.st_mode)) return {EINVAL, "not a regular file"};
  if (!otherNamesAllowed && st.st_nlink > 1)
    return {EMLINK, "a file with other names (hard links); nothing is written into a shared file"};
  // Looks at the mode bits rather than asking the kernel, which would let root through.
  if ((st.st_mode & kWriteBits) == 0) return {EACCES, "read-only (its mode has no write bit)"};
  return {};
}

FileOutcome refusalOfKernelFile(int fd) {
  struct statfs fs {};
  // When the file system cannot be told, the file is not refused.
  if (::fstatfs(fd, &fs) != 0) return {};
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
      return {EINVAL, "not a regular file (a file of the kernel)"};
    default:
      return {};
  }
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

FileOutcome refusalToCreateIn(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errnoOutcome(errno);
  if (!S_ISDIR(st.st_mode)) return {ENOTDIR, "not in a folder"};
  if ((st.st_mode & kWriteBits) == 0) return {EACCES, "in a read-only folder (its mode has no write bit)"};
  return {};
}

int openRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Gives a new open file description with its own offset and flags; `fd` stays open and remains the
// caller's to close.
int reopenOpenFile(int fd, int flags) {
  return openRetrying(("/proc/self/fd/" + std::to_string(fd)).c_str(), flags);
}

int syncFolder(const std::string& folder) {
  const int fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The errno is saved before close, which could overwrite it. EINVAL is how a file system says it
  // cannot sync this folder, and counts as done.
  const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace vs
