#include "platform/disks/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/disks/disk_failure.h"
#include "platform/files/file_outcome.h"

namespace vs {
namespace {

// Reads exactly `count` bytes at `offset`; a failure names `step`.
void readFully(int fd, std::uint64_t offset, void* into, std::size_t count, DiskStep step) {
  auto* p = static_cast<unsigned char*>(into);
  while (count > 0) {
    const ssize_t n = ::pread(fd, p, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseError(failureForErrno(errno, false, step));
    if (n == 0) raiseError(diskFailure(DiskTrouble::EndsEarly, step));  // short read: the disk ends early
    p += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
}

class FileBlockDevice : public BlockDevice {
 public:
  FileBlockDevice(int fd, std::uint64_t size, bool writable, bool isBlock)
      : fd_(fd), size_(size), writable_(writable), isBlock_(isBlock) {}
  ~FileBlockDevice() override {
    ::close(fd_);
    if (directFd_ >= 0) ::close(directFd_);
  }
  FileBlockDevice(const FileBlockDevice&) = delete;
  FileBlockDevice& operator=(const FileBlockDevice&) = delete;

  std::uint64_t size() const override { return size_; }
  bool readBackFromCacheOnly() const override { return cacheOnly_; }

  std::string openedPath() const override {
    char target[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const ssize_t n = ::readlink(self.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return {};
    return std::string(target, static_cast<std::size_t>(n));
  }

  void read(std::uint64_t offset, void* into, std::size_t count) override {
    if (offset > size_ || count > size_ - offset) raiseError(diskFailure(DiskTrouble::EndsEarly, DiskStep::Read));
    readFully(fd_, offset, into, count, DiskStep::Read);
  }

  // On a block device the kernel's cache holds what was just written; a
  // second descriptor with O_DIRECT reads the disk itself. An image file's
  // bytes are what its file system gives back, cache and all.
  void readFromMedium(std::uint64_t offset, void* into, std::size_t count) override {
    if (offset > size_ || count > size_ - offset) raiseError(diskFailure(DiskTrouble::EndsEarly, DiskStep::Verify));
    if (!isBlock_ || !openDirect()) {
      cacheOnly_ = cacheOnly_ || isBlock_;
      readFully(fd_, offset, into, count, DiskStep::Verify);
      return;
    }
    // O_DIRECT wants the buffer, the offset and the length aligned to the
    // device's logical block size.
    int blockSize = 512;
    if (::ioctl(fd_, BLKSSZGET, &blockSize) != 0 || blockSize < 512) blockSize = 512;
    const auto block = static_cast<std::uint64_t>(blockSize);
    const std::uint64_t start = offset / block * block;
    const std::uint64_t end = (offset + count + block - 1) / block * block;
    void* buffer = nullptr;
    const std::size_t alignment = std::max<std::size_t>(4096, static_cast<std::size_t>(blockSize));
    if (::posix_memalign(&buffer, alignment, static_cast<std::size_t>(end - start)) != 0)
      raiseError(err::OutOfMemory);
    const std::unique_ptr<void, decltype(&std::free)> owned(buffer, &std::free);
    readFully(directFd_, start, buffer, static_cast<std::size_t>(end - start), DiskStep::Verify);
    std::memcpy(into, static_cast<unsigned char*>(buffer) + (offset - start), count);
  }

  void write(std::uint64_t offset, const void* from, std::size_t count) override {
    if (!writable_) raiseError(diskFailure(DiskTrouble::ReadOnly, DiskStep::Write));
    if (offset > size_ || count > size_ - offset) raiseError(diskFailure(DiskTrouble::EndsEarly, DiskStep::Write));
    const auto* p = static_cast<const unsigned char*>(from);
    while (count > 0) {
      const ssize_t n = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) raiseError(failureForErrno(errno, false, DiskStep::Write));
      if (n == 0) raiseError(diskFailure(DiskTrouble::EndsEarly, DiskStep::Write));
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
    if (::fdatasync(fd_) != 0) raiseError(failureForErrno(errno, false, DiskStep::Flush));
  }

 private:
  // The same device opened again for direct reads, through /proc so that
  // it is the very device, not whatever its path names now. False when it
  // cannot be had; the read then goes through the cache.
  bool openDirect() {
    if (directFd_ >= 0) return true;
    struct stat own {};
    if (::fstat(fd_, &own) != 0) return false;
    int fd = reopenOpenFile(fd_, O_RDONLY | O_DIRECT | O_CLOEXEC);
    struct stat other {};
    if (fd >= 0 && (::fstat(fd, &other) != 0 || !S_ISBLK(other.st_mode) || other.st_rdev != own.st_rdev)) {
      ::close(fd);
      fd = -1;
    }
    directFd_ = fd;
    return fd >= 0;
  }

  int fd_;
  std::uint64_t size_;
  bool writable_;
  bool isBlock_;
  int directFd_ = -1;
  bool cacheOnly_ = false;
};

// Closes a descriptor held only while the disk is judged and opened.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

 private:
  int fd_;
};

}  // namespace

int reopenJudged(int held, const struct stat& judged, const std::string& path, int flags) {
  const int fd = reopenOpenFile(held, flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  const int direct = openRetrying(path.c_str(), flags | O_NONBLOCK);
  if (direct < 0) return direct;
  struct stat opened {};
  if (::fstat(direct, &opened) != 0 || fileIdentityOf(opened) != fileIdentityOf(judged) ||
      (opened.st_mode & S_IFMT) != (judged.st_mode & S_IFMT) || ::fcntl(direct, F_SETFL, 0) != 0) {
    ::close(direct);
    errno = ENOENT;
    return -1;
  }
  return direct;
}

namespace {

// Whether the lock was had; false when another holds the disk against it.
bool tryLock(int fd, int lock) {
  int locked;
  do {
    locked = ::flock(fd, lock | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked == 0 || errno != EWOULDBLOCK;
}

// Whether the disk open on `fd` is held by readers alone: a shared lock can
// be had on an open of its own.
bool heldOnlyByReaders(int fd) {
  const int other = reopenOpenFile(fd, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (other < 0) return false;
  const bool shared = tryLock(other, LOCK_SH);
  ::close(other);
  return shared;
}

// Our readers and writers of one disk take turns: a write holds the disk
// alone, reads share it. Block devices take the lock as well as O_EXCL: it
// is what udev and other tools that follow the same convention look at
// before they read a disk, so none of them sees a label half written. A
// file system that keeps no such locks has nobody to keep out.
//
// udev probes a disk under a shared lock after every insertion and every
// write, for a moment: a write waits up to 3 s for readers to let go. A
// disk held by a writer, or read for longer, is busy (70).
void lockDisk(int fd, bool forWriting) {
  constexpr int WaitSteps = 60;  // of 50 ms
  if (tryLock(fd, forWriting ? LOCK_EX : LOCK_SH)) return;
  if (forWriting) {
    for (int step = 0; step < WaitSteps && heldOnlyByReaders(fd); ++step) {
      ::usleep(50 * 1000);
      if (tryLock(fd, LOCK_EX)) return;
    }
  }
  ::close(fd);
  raiseError(diskFailure(DiskTrouble::Locked));
}

// ENXIO from a block device is one of three things. The floppy driver
// answers the first open after a disk change so, and the next open finds
// the new disk; it also answers so when the drive is empty. And a node
// whose device is gone (unplugged, never there) fails even an open that
// does not wait for a disk: that one is no device at all.
int reopenAfterNoDevice(int held, const struct stat& judged, const std::string& path, int flags) {
  const int probe = reopenJudged(held, judged, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (probe < 0) {
    if (errno == ENXIO || errno == ENODEV) errno = ENODEV;
    return -1;
  }
  ::close(probe);
  return reopenJudged(held, judged, path, flags);
}

}  // namespace

std::unique_ptr<BlockDevice> readOnlyDeviceOn(int fd, std::uint64_t size, bool isBlock) {
  return std::make_unique<FileBlockDevice>(fd, size, false, isBlock);
}

std::unique_ptr<BlockDevice> openBlockDevice(const DeviceLocation& where, DeviceAccess access) {
  if (where.noDisk) raiseError(diskFailure(DiskTrouble::StackEmpty));
  const bool forWriting = access == DeviceAccess::ReadWrite;
  // A stack's image is never reached through a link: with O_NOFOLLOW a
  // link is held as itself, and then it is not the image's file.
  const int held = openRetrying(where.path.c_str(), O_PATH | O_CLOEXEC | (where.image ? O_NOFOLLOW : 0));
  if (held < 0) raiseError(failureForErrno(errno, where.isDefaultDevice));
  const Descriptor holding(held);
  struct stat info {};
  if (::fstat(held, &info) != 0) raiseError(failureForErrno(errno, false));
  if (where.image && (!S_ISREG(info.st_mode) || (where.image->known() && fileIdentityOf(info) != *where.image)))
    raiseError(diskFailure(DiskTrouble::Replaced));
  const bool isBlock = S_ISBLK(info.st_mode);
  if (!isBlock && !S_ISREG(info.st_mode)) raiseError(diskFailure(DiskTrouble::NotADisk));
  // An image file without write bits is a disk with its write-protect tab
  // set; root could write it anyway, so the mode decides.
  if (forWriting && !isBlock && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    raiseError(diskFailure(DiskTrouble::WriteBits));

  int flags = (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  // O_EXCL on a block device fails with EBUSY while it is mounted or
  // another program holds it exclusively.
  if (forWriting && isBlock) flags |= O_EXCL;
  int fd = reopenJudged(held, info, where.path, flags);
  if (fd < 0 && errno == ENXIO && isBlock) fd = reopenAfterNoDevice(held, info, where.path, flags);
  if (fd < 0) raiseError(failureForErrno(errno, where.isDefaultDevice));
  lockDisk(fd, forWriting);

  std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (isBlock) {
    int readOnly = 0;
    if (forWriting && ::ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly != 0) {
      ::close(fd);
      raiseError(diskFailure(DiskTrouble::ReadOnly));
    }
    std::uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
      const int error = errno;
      ::close(fd);
      raiseError(failureForErrno(error, false));
    }
    // A drive without a disk can open and have no medium at all.
    if (bytes == 0) {
      ::close(fd);
      raiseError(diskFailure(DiskTrouble::NoDisk));
    }
    size = bytes;
  }
  return std::make_unique<FileBlockDevice>(fd, size, forWriting, isBlock);
}

std::unique_ptr<BlockDevice> openStackImage(const std::string& path, const FileIdentity& image, DeviceAccess access) {
  return openBlockDevice(DeviceLocation{path, false, false, image}, access);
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
