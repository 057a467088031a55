/*
 * Finds out which medium is in a drive, or whether the last disk is gone, by putting requests to
 * one device node. Opening without waiting has to come first, because the other kernel requests
 * use the descriptor it leaves open. Floppy state flags then split the path: a drive that has them
 * is judged by its change line, any other by its size alone.
 */
#include "platform/disks/drive_state.h"

#include <fcntl.h>
#include <linux/fd.h>
#include <linux/fs.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_outcome.h"

namespace vs {
namespace {

DriverAnswer answerOf(DriverMedium medium) {
  DriverAnswer answer;
  answer.medium = medium;
  return answer;
}

// Errors that say nothing definite about device, permission or medium become Unknown, so they are
// not mistaken for an empty drive.
DriverMedium mediumForOpenError(int error) {
  switch (error) {
    case ENXIO:
    case ENODEV: return DriverMedium::NoDevice;
    case EACCES:
    case EPERM: return DriverMedium::NotYours;
    case ENOMEDIUM: return DriverMedium::NoDisk;
    default: return DriverMedium::Unknown;
  }
}

// A failed size request is Unknown, while a size of 0 means no disk; only a real disk carries size
// and protection.
DriverAnswer diskOf(std::optional<std::uint64_t> bytes, bool writeProtected) {
  if (!bytes) return answerOf(DriverMedium::Unknown);
  if (*bytes == 0) return answerOf(DriverMedium::NoDisk);
  DriverAnswer answer = answerOf(DriverMedium::Disk);
  answer.bytes = *bytes;
  answer.writeProtected = writeProtected;
  return answer;
}

// Owns the descriptor from the first open until destruction. It cannot be copied, since two copies
// would close the same descriptor.
class KernelDriveRequests : public DriveRequests {
 public:
  explicit KernelDriveRequests(std::string node) : node_(std::move(node)) {}
  ~KernelDriveRequests() override {
    if (fd_ >= 0) ::close(fd_);
  }
  KernelDriveRequests(const KernelDriveRequests&) = delete;
  KernelDriveRequests& operator=(const KernelDriveRequests&) = delete;

  int openWithoutWaiting() override {
    fd_ = openRetrying(node_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return errno;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return errno;
    // A regular file ends here, and askDriver reports ENOTBLK as Unknown.
    if (!S_ISBLK(info.st_mode)) return ENOTBLK;
    floppy_ = major(info.st_rdev) == FLOPPY_MAJOR;
    return 0;
  }

  // Through /proc the open reaches the device already open, whatever the
  // node's path names by now.
  int openForDisk() override {
    // Without O_NONBLOCK this open waits for the disk. Only its effect on the driver matters, so
    // the new descriptor is closed at once.
    const int fd = reopenOpenFile(fd_, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
  }

  std::optional<unsigned long> floppyFlags() override {
    if (!floppy_) return std::nullopt;
    floppy_drive_struct state {};
    if (::ioctl(fd_, FDPOLLDRVSTAT, &state) != 0) return std::nullopt;
    return state.flags;
  }

  std::optional<std::uint64_t> sizeInBytes() override {
    std::uint64_t bytes = 0;
    if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) return std::nullopt;
    return bytes;
  }

  bool readOnly() override {
    int flag = 0;
    // A failed request counts as not read-only.
    return ::ioctl(fd_, BLKROGET, &flag) == 0 && flag != 0;
  }

 private:
  std::string node_;
  int fd_ = -1;
  bool floppy_ = false;
};

}  // namespace

DriverAnswer askDriver(DriveRequests& drive, int diskOpens) {
  if (const int error = drive.openWithoutWaiting(); error != 0) return answerOf(mediumForOpenError(error));
  std::optional<unsigned long> flags = drive.floppyFlags();
  if (!flags) return diskOf(drive.sizeInBytes(), drive.readOnly());

  // Until the driver has seen the disk since the last change (or since
  // boot), its size and write protection are the last disk's or none.
  if ((*flags & (FD_DISK_CHANGED | FD_VERIFY)) != 0) {
    // With two opens allowed, ENXIO from the first leads to one more try; any other result ends
    // the loop.
    int error = drive.openForDisk();
    // The first open after a disk change fails, and the next one finds
    // the new disk.
    for (int open = 1; open < diskOpens && error == ENXIO; ++open) error = drive.openForDisk();
    if (error == ENXIO || error == ENOMEDIUM) return answerOf(DriverMedium::NoDisk);
    if (error != 0) return answerOf(mediumForOpenError(error) == DriverMedium::NotYours ? DriverMedium::NotYours
                                                                                       : DriverMedium::Unknown);
    // The flags are read again because the open may have cleared the change flag; if it is still
    // set, no disk was seen.
    flags = drive.floppyFlags();
    if (!flags || (*flags & FD_DISK_CHANGED) != 0) return answerOf(DriverMedium::NoDisk);
  }
  return diskOf(drive.sizeInBytes(), (*flags & FD_DISK_WRITABLE) == 0);
}

std::optional<bool> diskTakenOut(DriveRequests& drive) {
  if (drive.openWithoutWaiting() != 0) return std::nullopt;
  // The flag is read without openForDisk, so the driver is not made to look for a new disk.
  if (const auto flags = drive.floppyFlags()) return (*flags & FD_DISK_CHANGED) != 0;
  const auto bytes = drive.sizeInBytes();
  if (bytes && *bytes == 0) return true;
  return std::nullopt;
}

std::unique_ptr<DriveRequests> kernelDriveRequests(const std::string& node) {
  return std::make_unique<KernelDriveRequests>(node);
}

}  // namespace vs
