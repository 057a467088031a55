#include "platform/disks/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace vs {
namespace {

// Errors of open(2) and of reads and writes, as hardware-level failures.
int failureForErrno(int error, bool isDefaultDevice) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return isDefaultDevice ? err::DeviceUnavailable : err::DiskNotReady;
    case ENODEV:
      return err::DeviceUnavailable;
    case ENOMEDIUM:
    case ENXIO:
      return err::DiskNotReady;
    case EROFS:
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
      return err::PermissionDenied;
    case EMEDIUMTYPE:
      return err::DiskMediaError;
    default:
      return err::DeviceIoError;
  }
}

class FileBlockDevice : public BlockDevice {
 public:
  FileBlockDevice(int fd, std::uint64_t size, bool writable) : fd_(fd), size_(size), writable_(writable) {}
  ~FileBlockDevice() override { ::close(fd_); }
  FileBlockDevice(const FileBlockDevice&) = delete;
  FileBlockDevice& operator=(const FileBlockDevice&) = delete;

  std::uint64_t size() const override { return size_; }

  void read(std::uint64_t offset, void* into, std::size_t count) override {
    if (offset > size_ || count > size_ - offset) raiseError(err::DeviceIoError);
    auto* p = static_cast<unsigned char*>(into);
    while (count > 0) {
      const ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) raiseError(failureForErrno(errno, false));
      if (n == 0) raiseError(err::DeviceIoError);  // short read: the disk ends early
      p += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
  }

  void write(std::uint64_t offset, const void* from, std::size_t count) override {
    if (!writable_) raiseError(err::PermissionDenied);
    if (offset > size_ || count > size_ - offset) raiseError(err::DeviceIoError);
    const auto* p = static_cast<const unsigned char*>(from);
    while (count > 0) {
      const ssize_t n = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) raiseError(failureForErrno(errno, false));
      if (n == 0) raiseError(err::DeviceIoError);
      p += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
  }

  // Writes go in place: an image file keeps its size, and fdatasync still
  // writes any block newly allocated under a hole. Only the file's times are
  // left to the next journal commit, which spares one at every label. On a
  // block device fdatasync is the same full flush as fsync.
  void flush() override {
    if (!writable_) return;
    if (::fdatasync(fd_) != 0) raiseError(failureForErrno(errno, false));
  }

 private:
  int fd_;
  std::uint64_t size_;
  bool writable_;
};

// Our readers and writers of one disk take turns: a write holds the disk
// alone, reads share it, and a disk held otherwise is busy (70) at once,
// never waited for. Block devices take the lock as well as O_EXCL: it is
// what udev and other tools that follow the same convention look at before
// they read a disk, so none of them sees a label half written. A file
// system that keeps no such locks has nobody to keep out.
void lockDisk(int fd, bool forWriting) {
  int locked;
  do {
    locked = ::flock(fd, (forWriting ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0 || errno != EWOULDBLOCK) return;
  ::close(fd);
  raiseError(failureForErrno(EBUSY, false));
}

}  // namespace

std::unique_ptr<BlockDevice> openBlockDevice(const DeviceLocation& where, DeviceAccess access) {
  if (where.noDisk) raiseError(err::DiskNotReady);
  const bool forWriting = access == DeviceAccess::ReadWrite;
  struct stat info {};
  if (::stat(where.path.c_str(), &info) != 0) raiseError(failureForErrno(errno, where.isDefaultDevice));
  const bool isBlock = S_ISBLK(info.st_mode);
  if (!isBlock && !S_ISREG(info.st_mode)) raiseError(err::DeviceUnavailable);
  // An image file without write bits is a disk with its write-protect tab
  // set; root could write it anyway, so the mode decides.
  if (forWriting && !isBlock && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    raiseError(err::PermissionDenied);

  int flags = (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  // O_EXCL on a block device fails with EBUSY while it is mounted.
  if (forWriting && isBlock) flags |= O_EXCL;
  int fd = -1;
  do {
    fd = ::open(where.path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raiseError(failureForErrno(errno, where.isDefaultDevice));
  lockDisk(fd, forWriting);

  std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (isBlock) {
    int readOnly = 0;
    if (forWriting && ::ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly != 0) {
      ::close(fd);
      raiseError(err::PermissionDenied);
    }
    std::uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
      const int error = errno;
      ::close(fd);
      raiseError(failureForErrno(error, false));
    }
    size = bytes;
  }
  return std::make_unique<FileBlockDevice>(fd, size, forWriting);
}

void MemoryBlockDevice::read(std::uint64_t offset, void* into, std::size_t count) {
  if (offset > bytes_.size() || count > bytes_.size() - offset) raiseError(err::DeviceIoError);
  if (count > 0) std::memcpy(into, bytes_.data() + offset, count);
}

void MemoryBlockDevice::write(std::uint64_t offset, const void* from, std::size_t count) {
  if (writeProtected_) raiseError(err::PermissionDenied);
  if (offset > bytes_.size() || count > bytes_.size() - offset) raiseError(err::DeviceIoError);
  if (count > 0) std::memcpy(bytes_.data() + offset, from, count);
}

}  // namespace vs
