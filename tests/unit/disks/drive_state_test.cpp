// What a drive's driver is asked and how its answers are read, on a double
// that plays the floppy driver's and the SCSI disk driver's answers as the
// kernel gave them in each state of a drive.
#include "platform/disks/drive_state.h"

#include <linux/fd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include <gtest/gtest.h>

#include "failure_of.h"
#include "fat_images.h"
#include "platform/disks/block_device.h"
#include "platform/disks/disk_failure.h"

namespace vs {
namespace {

constexpr std::uint64_t Floppy144 = 1474560;

class ScriptedDrive : public DriveRequests {
 public:
  int openError = 0;
  std::deque<int> diskOpens;               // the errno of each openForDisk in turn
  std::deque<unsigned long> flagPolls;     // the flags of each poll; empty: no floppy drive
  std::optional<std::uint64_t> bytes;
  bool readOnlyFlag = false;
  int diskOpensMade = 0;

  int openWithoutWaiting() override { return openError; }
  int openForDisk() override {
    ++diskOpensMade;
    if (diskOpens.empty()) return 0;
    const int error = diskOpens.front();
    diskOpens.pop_front();
    return error;
  }
  std::optional<unsigned long> floppyFlags() override {
    if (flagPolls.empty()) return std::nullopt;
    const unsigned long flags = flagPolls.front();
    if (flagPolls.size() > 1) flagPolls.pop_front();
    return flags;
  }
  std::optional<std::uint64_t> sizeInBytes() override { return bytes; }
  bool readOnly() override { return readOnlyFlag; }
};

struct Case {
  const char* state;
  int openError;
  std::deque<int> diskOpens;
  std::deque<unsigned long> flagPolls;
  std::optional<std::uint64_t> bytes;
  bool readOnly;
  DriverMedium medium;
  std::uint64_t wantBytes;
  bool writeProtected;
  int wantDiskOpens;  // the motor spun this often
};

TEST(DriveState, TheDriversAnswerInEachStateOfTheDrive) {
  constexpr unsigned long Changed = FD_DISK_CHANGED, Verify = FD_VERIFY, Writable = FD_DISK_WRITABLE;
  const Case cases[] = {
      // Floppy controller drives (sysfs said size 0, 8 sectors, writable).
      {"a disk not opened since boot", 0, {0}, {Changed | Writable, Writable}, Floppy144, false,
       DriverMedium::Disk, Floppy144, false, 1},
      {"a disk the driver knows", 0, {}, {Writable}, Floppy144, false, DriverMedium::Disk, Floppy144, false, 0},
      {"no disk after a write was tried", 0, {ENXIO, ENXIO}, {Changed}, 4096, false, DriverMedium::NoDisk, 0, false,
       2},
      {"a write-protected disk", 0, {0}, {Changed | Verify | Writable, 0}, Floppy144, false, DriverMedium::Disk,
       Floppy144, true, 1},
      {"a disk just changed: the first open fails", 0, {ENXIO, 0}, {Changed | Verify, Writable}, Floppy144, false,
       DriverMedium::Disk, Floppy144, false, 2},
      {"the driver still sees a change", 0, {0}, {Changed, Changed}, 4096, false, DriverMedium::NoDisk, 0, false, 1},
      {"the open for the disk refused", 0, {EACCES}, {Changed}, 4096, false, DriverMedium::NotYours, 0, false, 1},
      {"the open for the disk failed", 0, {EIO}, {Changed}, 4096, false, DriverMedium::Unknown, 0, false, 1},
      // Other drives: the size and the read-only flag.
      {"a USB floppy disk", 0, {}, {}, Floppy144, false, DriverMedium::Disk, Floppy144, false, 0},
      {"a USB drive without a disk", 0, {}, {}, 0, false, DriverMedium::NoDisk, 0, false, 0},
      {"a USB disk with its tab set", 0, {}, {}, Floppy144, true, DriverMedium::Disk, Floppy144, true, 0},
      {"a size the driver will not give", 0, {}, {}, std::nullopt, false, DriverMedium::Unknown, 0, false, 0},
      // The node itself.
      {"a node with no device behind it", ENXIO, {}, {}, 0, false, DriverMedium::NoDevice, 0, false, 0},
      {"a node of an unplugged driver", ENODEV, {}, {}, 0, false, DriverMedium::NoDevice, 0, false, 0},
      {"a node this user may not open", EACCES, {}, {}, 0, false, DriverMedium::NotYours, 0, false, 0},
      {"no medium", ENOMEDIUM, {}, {}, 0, false, DriverMedium::NoDisk, 0, false, 0},
  };
  for (const Case& c : cases) {
    ScriptedDrive drive;
    drive.openError = c.openError;
    drive.diskOpens = c.diskOpens;
    drive.flagPolls = c.flagPolls;
    drive.bytes = c.bytes;
    drive.readOnlyFlag = c.readOnly;
    const DriverAnswer answer = askDriver(drive);
    EXPECT_EQ(answer.medium, c.medium) << c.state;
    EXPECT_EQ(answer.bytes, c.wantBytes) << c.state;
    EXPECT_EQ(answer.writeProtected, c.writeProtected) << c.state;
    EXPECT_EQ(drive.diskOpensMade, c.wantDiskOpens) << c.state;
  }
}

// Waiting for a disk to be taken out asks only for the change line: the
// motor is not made to look for a disk.
TEST(DriveState, ADiskTakenOut) {
  struct TakenCase {
    const char* state;
    int openError;
    std::deque<unsigned long> flagPolls;
    std::optional<std::uint64_t> bytes;
    std::optional<bool> taken;
  };
  const TakenCase cases[] = {
      {"the floppy still in", 0, {FD_DISK_WRITABLE}, Floppy144, false},
      {"the floppy taken out", 0, {FD_DISK_CHANGED | FD_VERIFY}, 4096, true},
      {"a USB disk taken out", 0, {}, 0, true},
      {"a USB disk in: which one, its marks tell", 0, {}, Floppy144, std::nullopt},
      {"the drive gone", ENXIO, {}, 0, std::nullopt},
  };
  for (const TakenCase& c : cases) {
    ScriptedDrive drive;
    drive.openError = c.openError;
    drive.flagPolls = c.flagPolls;
    drive.bytes = c.bytes;
    EXPECT_EQ(diskTakenOut(drive), c.taken) << c.state;
    EXPECT_EQ(drive.diskOpensMade, 0) << c.state;
  }
}

TEST(DriveState, OneLookForADiskWhenAskedSoonAgain) {
  ScriptedDrive drive;
  drive.diskOpens = {ENXIO, 0};
  drive.flagPolls = {FD_DISK_CHANGED, FD_DISK_WRITABLE};
  drive.bytes = Floppy144;
  EXPECT_EQ(askDriver(drive, 1).medium, DriverMedium::NoDisk);
  EXPECT_EQ(drive.diskOpensMade, 1);
}

// A device node whose number no driver has (a block major of the local
// range): the driver's answer is that nothing is behind it, and a write
// says the drive is not there rather than that it holds no disk.
TEST(DriveState, ANodeWithNothingBehindIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  testing::TempDir dir;
  const std::string node = dir.file("fd9");
  if (::mknod(node.c_str(), S_IFBLK | 0600, makedev(241, 77)) != 0) GTEST_SKIP() << "mknod refused here";
  EXPECT_EQ(askDriver(*kernelDriveRequests(node)).medium, DriverMedium::NoDevice);
  DiskFailure met;
  try {
    openBlockDevice(DeviceLocation{node, false}, DeviceAccess::ReadWrite);
    ADD_FAILURE() << "opened " << node;
  } catch (const DiskFailure& failure) {
    met = failure;
  }
  EXPECT_EQ(met.trouble, DiskTrouble::NoSuchDevice);
  EXPECT_EQ(met.number, err::DeviceUnavailable);
}

}  // namespace
}  // namespace vs
