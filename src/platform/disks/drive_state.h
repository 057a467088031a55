#pragma once
// What a drive's driver says about the disk in it, asked through the device
// node: the size of the disk and whether it is write-protected. sysfs is no
// witness for a floppy controller drive: its size stays 0 until the drive
// is first opened, keeps the last disk's size after the disk is taken out,
// and it knows nothing of the write-protect tab.
//
// The node is opened without waiting for a disk. A floppy controller drive
// is then asked for its drive state (FDPOLLDRVSTAT); while the driver has
// not seen the disk since a change, one open that waits for the disk makes
// it look (that spins the motor, so it is done only then). Any other drive
// gives its disk's size and read-only flag (BLKGETSIZE64, BLKROGET).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vs {

// The requests on one device node; the kernel's, or a double's in tests.
class DriveRequests {
 public:
  virtual ~DriveRequests() = default;
  // Opens the node without waiting for a disk: 0, or the errno.
  virtual int openWithoutWaiting() = 0;
  // Opens the device once more, waiting for its disk, and closes it: 0 or
  // the errno (ENXIO from a floppy drive that found no disk).
  virtual int openForDisk() = 0;
  // The floppy driver's drive state flags (FD_DISK_CHANGED, ...), polled
  // from the drive; nullopt when this is no floppy controller drive.
  virtual std::optional<unsigned long> floppyFlags() = 0;
  // The size of the disk in bytes, and the device's read-only flag.
  virtual std::optional<std::uint64_t> sizeInBytes() = 0;
  virtual bool readOnly() = 0;
};

enum class DriverMedium {
  Disk,
  NoDisk,
  NoDevice,     // the node has no device behind it (ENXIO, ENODEV)
  NotYours,     // this user may not open the node (EACCES, EPERM)
  Unknown,      // the open or a request failed otherwise
};

struct DriverAnswer {
  DriverMedium medium = DriverMedium::Unknown;
  std::uint64_t bytes = 0;      // when medium is Disk
  bool writeProtected = false;  // when medium is Disk
};

// `diskOpens`: how often the driver is made to look for a disk after a
// change (the first open after a change fails): twice to be sure, once
// when the caller asks again soon anyway.
DriverAnswer askDriver(DriveRequests& drive, int diskOpens = 2);

// Whether the disk the driver last saw has been taken out, without making
// it look for a new one: a floppy controller drive's change line (true also
// while the drive stays empty), or no medium on another drive. nullopt when
// it cannot tell: another drive with a disk in (which disk, its serial and
// label tell), or a node that cannot be opened.
std::optional<bool> diskTakenOut(DriveRequests& drive);

// The kernel's requests on the block device NODE.
std::unique_ptr<DriveRequests> kernelDriveRequests(const std::string& node);

}  // namespace vs
