// What is in a floppy drive and whether this user may write to it, found by
// opening its node read-only.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/disks/floppy_detection.h"
#include "platform/failure.h"

namespace vs {
namespace {

DiskContent contentForErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return DiskContent::NotReadableByYou;
    case ENOMEDIUM:
    case ENXIO:
      return DiskContent::NoDisk;
    default:
      return DiskContent::Unreadable;
  }
}

DiskInDrive readFat(BlockDevice& device) {
  try {
    FatVolume volume(device);
    DiskInDrive disk = DiskInDrive::of(DiskContent::Fat);
    disk.fatType = volume.type();
    if (auto label = volume.label(); label && !label->trimmed.empty()) disk.label = label->trimmed;
    return disk;
  } catch (const Failure& failure) {
    if (failure.number == err::DiskMediaError) return DiskInDrive::of(DiskContent::NotFat);
    if (failure.number == err::DiskNotReady) return DiskInDrive::of(DiskContent::NoDisk);
    return DiskInDrive::of(DiskContent::Unreadable);
  } catch (const std::exception&) {
    return DiskInDrive::of(DiskContent::Unreadable);
  }
}

}  // namespace

DiskInDrive readDiskInDrive(const std::string& node) {
  // Only block devices and image files are opened: opening another kind of
  // node (a tape, a terminal) can have effects of its own. The node is
  // judged on a descriptor that does not open it, and opened through it.
  int held = -1;
  do {
    held = ::open(node.c_str(), O_PATH | O_CLOEXEC);
  } while (held < 0 && errno == EINTR);
  if (held < 0) return DiskInDrive::of(DiskContent::Unreadable);
  struct stat named {};
  if (::fstat(held, &named) != 0 || (!S_ISBLK(named.st_mode) && !S_ISREG(named.st_mode))) {
    ::close(held);
    return DiskInDrive::of(DiskContent::Unreadable);
  }
  const int fd = reopenJudged(held, named, node, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  const int error = errno;
  ::close(held);
  if (fd < 0) return DiskInDrive::of(contentForErrno(error));
  const auto unusable = [fd](DiskContent content) {
    ::close(fd);
    return DiskInDrive::of(content);
  };

  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return unusable(DiskContent::Unreadable);
  std::uint64_t size = static_cast<std::uint64_t>(opened.st_size);
  if (S_ISBLK(opened.st_mode)) {
    if (::ioctl(fd, BLKGETSIZE64, &size) != 0) return unusable(contentForErrno(errno));
    if (size == 0) return unusable(DiskContent::NoDisk);
  }
  // From here the device owns the descriptor and reads it as every disk
  // access does.
  return readFat(*readOnlyDeviceOn(fd, size, S_ISBLK(opened.st_mode)));
}

WriteAccess writeAccessOf(const std::string& node, bool readOnlyFlag) {
  struct stat info {};
  if (::stat(node.c_str(), &info) != 0) return WriteAccess::NoDeviceNode;
  if (readOnlyFlag) return WriteAccess::WriteProtected;
  // An image without write bits is a write-protected disk, also for root.
  if (S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return WriteAccess::WriteProtected;
  // AT_EACCESS asks with the effective user and all its groups, as open()
  // will: no need to read /etc/group, and ACLs count too.
  if (::faccessat(AT_FDCWD, node.c_str(), W_OK, AT_EACCESS) != 0) return WriteAccess::NotWritableByYou;
  return WriteAccess::Writable;
}

}  // namespace vs
