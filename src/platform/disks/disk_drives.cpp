/*
 * Turns a drive letter into an open disk and reads or writes its volume label there. Each
 * operation opens the device afresh and closes it on return, so no descriptor or lock outlasts a
 * call. A label write goes through a revertible layer over the device: when a step fails, the
 * layer puts the disk back and the caller learns from `left` how it was left, while the failure
 * itself still propagates.
 */
#include "platform/disks/disk_drives.h"

#include <cstdlib>

#include "platform/disks/drive_map.h"
#include "platform/disks/held_write.h"
#include "platform/disks/revertible_disk.h"
#include "platform/failure.h"

namespace vs {
namespace {

char upper(char letter) { return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter; }

}  // namespace

std::optional<DeviceLocation> driveLocation(char letter) { return exportedDriveLocation(letter); }

std::optional<std::string> drivePath(char letter) {
  const auto location = driveLocation(letter);
  if (!location) return std::nullopt;
  return location->path;
}

std::unique_ptr<BlockDevice> openDrive(char letter, DeviceAccess access) {
  const auto location = driveLocation(letter);
  if (!location) raiseError(err::DeviceUnavailable);
  return openBlockDevice(*location, access);
}

VolumeIdentity readVolumeIdentity(char letter) {
  const auto device = openDrive(letter, DeviceAccess::ReadOnly);
  FatVolume volume(*device);
  return VolumeIdentity{volume.label(), volume.serialNumber(), device->openedPath()};
}

// Works on a disk that is already open. `previous` is filled by the callback during writeLabel,
// with the label the disk carried and its serial number.
void writeVolumeLabelOn(BlockDevice& disk, const Text& label, std::time_t when, VolumeIdentity* previous,
                        DiskLeft* left) {
  if (left != nullptr) *left = DiskLeft::Untouched;
  RevertibleDisk revertible(disk);
  try {
    FatVolume volume(revertible);
    volume.writeLabel(label, when, [&](const std::optional<VolumeLabel>& carried) {
      if (previous == nullptr) return;
      previous->label = carried;
      previous->serial = volume.serialNumber();
    });
  } catch (DiskFailure& failure) {
    // Caught by non-const reference, so the state is stored in the very exception that `throw;`
    // passes on. A plain Failure has no such field, and there only `left` tells it.
    failure.left = revertible.putBack();
    if (left != nullptr) *left = failure.left;
    throw;
  } catch (const Failure&) {
    const DiskLeft state = revertible.putBack();
    if (left != nullptr) *left = state;
    throw;
  }
}

void writeVolumeLabel(char letter, const Text& label, std::time_t when, VolumeIdentity* previous, DiskLeft* left) {
  // Set before the open as well: if openDrive throws, writeVolumeLabelOn never runs to set it.
  if (left != nullptr) *left = DiskLeft::Untouched;
  const auto device = openDrive(letter, DeviceAccess::ReadWrite);
  // Taken before the write, so the path is known even when the write fails.
  if (previous != nullptr) previous->opened = device->openedPath();
  // The root entry, the boot sector and the FAT32 backup are written and
  // flushed together, or put back together; a signal from outside waits
  // until they are, and the program running this command does not end it
  // by force meanwhile.
  const HeldWrite held;
  writeVolumeLabelOn(*device, label, when, previous, left);
  // Asked only after the write, because the device learns during its read-back whether it had to
  // use the cache.
  if (previous != nullptr) previous->verifiedFromCacheOnly = device->readBackFromCacheOnly();
}

bool MappedDiskDrives::isDiskDrive(char letter) const {
  const char drive = upper(letter);
  return drive == 'A' || drive == 'B';
}

DirectoryListing MappedDiskDrives::listRoot(char letter) {
  const auto device = openDrive(letter, DeviceAccess::ReadOnly);
  FatVolume volume(*device);
  return volume.rootListing();
}

}  // namespace vs
