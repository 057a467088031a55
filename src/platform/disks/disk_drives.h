#pragma once
// Drives A and B mapped to the files or block devices that VOLSTAMP_DRIVE_A
// and VOLSTAMP_DRIVE_B name. Unset, they are the floppy devices /dev/fd0
// and /dev/fd1; set to the empty text, the drive stands for nothing (68).
// Every operation opens the disk afresh, so a swapped disk is seen at once.

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "platform/disks/block_device.h"
#include "platform/disks/disk_failure.h"
#include "platform/disks/drives.h"
#include "platform/disks/fat_volume.h"
#include "platform/text.h"

namespace vs {

// Where the drive's disk lives; nullopt when the letter (either case) is no
// disk drive or stands for nothing.
std::optional<DeviceLocation> driveLocation(char letter);
// The path alone, for the bundled commands.
std::optional<std::string> drivePath(char letter);

// Opens the drive's disk; 68 when the letter stands for nothing.
std::unique_ptr<BlockDevice> openDrive(char letter, DeviceAccess access);

struct VolumeIdentity {
  std::optional<VolumeLabel> label;
  std::optional<std::uint32_t> serial;
  // The image or device that was opened, as the system names it (the file
  // a link led to, the device behind /dev/disk/by-id/...); empty when
  // nothing could be opened.
  std::string opened = {};
  // The label written over it was read back through the cache only (the
  // device refused direct reads).
  bool verifiedFromCacheOnly = false;
};
// The label and serial number of the disk in the drive.
VolumeIdentity readVolumeIdentity(char letter);
// Writes a label checked by checkVolumeLabel, flushed before it returns,
// with the disk locked against our other readers and writers and with the
// signals that would end the process held until the write is flushed.
// `previous`, when given, receives the disk's label and serial number as
// they were before the write, once the disk has been read. A write that
// fails once it has begun puts back what it replaced where it can; what
// the disk was left as goes into `left` and into the failure raised, when
// it is a DiskFailure.
void writeVolumeLabel(char letter, const Text& label, std::time_t when = std::time(nullptr),
                      VolumeIdentity* previous = nullptr, DiskLeft* left = nullptr);
// The same on a disk already opened for writing, the signals held by the
// caller.
void writeVolumeLabelOn(BlockDevice& disk, const Text& label, std::time_t when, VolumeIdentity* previous = nullptr,
                        DiskLeft* left = nullptr);

class MappedDiskDrives : public DiskDrives {
 public:
  bool isDiskDrive(char letter) const override;
  DirectoryListing listRoot(char letter) override;
};

}  // namespace vs
