/*
 * Reads a volume's serial and label into DiskMarks and reports trouble as nullopt with an error
 * number. The path variant opens and checks an image, then hands its descriptor to the descriptor
 * variant, which reads through a duplicate. Each descriptor therefore has one owner that closes
 * it.
 */
#include "platform/disks/disk_marks.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/disks/fat_volume.h"
#include "platform/failure.h"
#include "platform/files/file_outcome.h"

namespace vs {
namespace {

// The number is written on failure only, so callers must test the result before looking at it.
std::optional<DiskMarks> none(int* failure, int number) {
  if (failure != nullptr) *failure = number;
  return std::nullopt;
}

}  // namespace

DiskMarks marksOf(const VolumeIdentity& identity) {
  // A volume without a label yields an empty text.
  return DiskMarks{identity.serial, identity.label ? identity.label->trimmed : Text()};
}

std::optional<DiskMarks> readDiskMarks(int fd, int* failure) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return none(failure, err::DeviceIoError);
  const bool isBlock = S_ISBLK(st.st_mode);
  if (!isBlock && !S_ISREG(st.st_mode)) return none(failure, err::DiskNotReady);
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // For a block device st_size does not give the capacity, so the kernel is asked for it in bytes.
  if (isBlock && ::ioctl(fd, BLKGETSIZE64, &size) != 0) return none(failure, err::DiskNotReady);
  // The device reads a copy of the descriptor, which it closes; the
  // caller's stays open.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return none(failure, err::TooManyFiles);
  try {
    // Declared before the volume, which reads through it and so must be destroyed first.
    const auto device = readOnlyDeviceOn(own, size, isBlock);
    FatVolume volume(*device);
    return marksOf(VolumeIdentity{volume.label(), volume.serialNumber()});
  } catch (const Failure& caught) {
    return none(failure, caught.number);
  } catch (const std::exception&) {
    return none(failure, err::DeviceIoError);
  }
}

std::optional<DiskMarks> readImageMarks(const std::string& path, int* failure, FileIdentity image) {
  const int fd = openRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return none(failure, err::DiskNotReady);
  struct stat st {};
  std::optional<DiskMarks> marks;
  // Checking the open descriptor, not the path, ensures that the file judged is the one read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (image.known() && fileIdentityOf(st) != image))
    marks = none(failure, err::DiskNotReady);
  else marks = readDiskMarks(fd, failure);
  ::close(fd);
  return marks;
}

}  // namespace vs
