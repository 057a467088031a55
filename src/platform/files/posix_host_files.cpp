#include "platform/files/posix_host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vs {

HostStatus hostStatusOf(const struct stat& st) {
  HostStatus s;
  s.isDirectory = S_ISDIR(st.st_mode);
  s.isRegular = S_ISREG(st.st_mode);
  s.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  s.size = static_cast<std::uint64_t>(st.st_size);
  return s;
}

int openRegularFile(const std::string& path, int flags, int& fd, struct stat* info) {
  int opened;
  do {
    opened = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return errno;
  struct stat st {};
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    return EACCES;
  }
  ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
  if (info != nullptr) *info = st;
  fd = opened;
  return 0;
}

namespace {

int accessFlags(HostAccess access) {
  switch (access) {
    case HostAccess::ReadWrite:
      return O_RDWR;
    case HostAccess::WriteOnly:
      return O_WRONLY;
    case HostAccess::ReadOnly:
      return O_RDONLY;
  }
  return O_RDONLY;
}

}  // namespace

int PosixHostFiles::status(const std::string& path, HostStatus& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  out = hostStatusOf(st);
  return 0;
}

int PosixHostFiles::identify(const std::string& path, HostIdentity& out) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.changed = static_cast<std::uint64_t>(st.st_ctim.tv_sec) * 1000000000u + static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
  out.plainFile = S_ISREG(st.st_mode) && st.st_nlink == 1;
  return 0;
}

namespace {

// Whether the open file holds exactly one counter record: 13 bytes, the
// first two a length of 11.
bool holdsCounterRecord(int fd, const struct stat& st) {
  if (st.st_size != 13) return false;
  unsigned char length[2] = {};
  return ::pread(fd, length, sizeof length, 0) == 2 && length[0] == 11 && length[1] == 0;
}

}  // namespace

int PosixHostFiles::open(const std::string& path, HostAccess access, LinkedFile linked, Handle& out) {
  if (access == HostAccess::ReadOnly) return openRegularFile(path, O_RDONLY, out);
  // A file is written only under its one name: never through a symbolic
  // link (a planted LASTVOL.NUM pointing at another file), never into a
  // file that has other names. Such a file is refused for writing, so it
  // opens for reading only, like a read-only file. Where the caller allows
  // it, a counter record reached so is the user's own sharing: it is judged
  // on what was opened, and written in place.
  struct stat st {};
  const int noFollow = linked == LinkedFile::CounterRecord ? 0 : O_NOFOLLOW;
  const int e = openRegularFile(path, accessFlags(access) | noFollow, out, &st);
  if (e == ELOOP) return EACCES;
  if (e != 0) return e;
  struct stat name {};
  const bool plain = st.st_nlink == 1 && ::lstat(path.c_str(), &name) == 0 && S_ISREG(name.st_mode) &&
                     name.st_dev == st.st_dev && name.st_ino == st.st_ino;
  if (plain || (linked == LinkedFile::CounterRecord && holdsCounterRecord(out, st))) return 0;
  ::close(out);
  return EACCES;
}

int PosixHostFiles::create(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixHostFiles::readAt(Handle h, std::uint64_t offset, std::uint8_t* into, std::size_t count,
                           std::size_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = ::pread(h, into + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixHostFiles::writeAt(Handle h, std::uint64_t offset, const std::uint8_t* from, std::size_t count,
                            std::size_t& done) {
  done = 0;
  ssize_t n;
  do {
    n = ::pwrite(h, from, count, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  done = static_cast<std::size_t>(n);
  return 0;
}

int PosixHostFiles::truncate(Handle h, std::uint64_t size) {
  return ::ftruncate(h, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int PosixHostFiles::size(Handle h, std::uint64_t& out) {
  struct stat st {};
  if (::fstat(h, &st) != 0) return errno;
  out = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int PosixHostFiles::sync(Handle h) {
  // The bytes and the size are what must survive a crash; the file's times
  // can wait for the next journal commit, which spares one on every save.
  if (::fdatasync(h) == 0) return 0;
  // A file system that cannot sync has nothing to make durable.
  return errno == EINVAL ? 0 : errno;
}

int PosixHostFiles::close(Handle h) {
  // After EINTR the descriptor is gone all the same on Linux.
  return ::close(h) == 0 || errno == EINTR ? 0 : errno;
}

int PosixHostFiles::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int PosixHostFiles::list(const std::string& directory, std::vector<HostDirectoryItem>& out) {
  out.clear();
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return errno;
  int readError = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      readError = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) continue;  // vanished meanwhile
    out.push_back({name, hostStatusOf(st)});
  }
  ::closedir(dir);
  if (readError != 0) return readError;
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return 0;
}

int PosixHostFiles::freeSpace(const std::string& directory, HostFreeSpace& out) {
  struct statvfs vfs {};
  if (::statvfs(directory.c_str(), &vfs) != 0) return errno;
  out.blockSize = vfs.f_frsize;
  out.freeBlocks = vfs.f_bavail;
  return 0;
}

}  // namespace vs
