#pragma once
// What drives A and B stand for, and why: the command line, the environment
// (VOLSTAMP_DRIVE_A, VOLSTAMP_DRIVE_B), a floppy drive found on the machine,
// or the default device assumed when nothing was found.
//
// A drive that the user did not map is chosen from the floppy drives found:
// drive A is /dev/fd0 when it exists, else the first floppy drive found;
// drive B is the first floppy drive found that drive A does not stand for,
// else /dev/fd1. A device that is assumed without being found is a default.
//
// Whether two drives stand for one disk is told by what the paths name
// (DiskIdentity: a device by its number, so that /dev/disk/by-id/... is the
// drive found as /dev/sdb), never by the text of the paths; only a path
// that cannot be looked at at all is compared by its text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/disks/block_device.h"
#include "platform/disks/file_identity.h"
#include "platform/disks/floppy_detection.h"

namespace vs {

enum class DriveSource { CommandLine, Environment, Found, Default };

struct DriveAssignment {
  std::optional<std::string> path;  // nullopt: the drive stands for nothing (an empty text)
  DriveSource source = DriveSource::Default;

  // Where the drive's disk lives, for openBlockDevice; nullopt when the
  // drive stands for nothing.
  std::optional<DeviceLocation> location() const {
    if (!path) return std::nullopt;
    return DeviceLocation{*path, source == DriveSource::Default};
  }
};

struct DriveAssignments {
  DriveAssignment a;
  DriveAssignment b;
  // The user named one disk for both drives; B is kept as named, and the
  // caller refuses it.
  bool sameDisk = false;
};

// What a path names now (diskIdentityOf), replaceable for tests.
using DiskIdentify = std::function<std::optional<DiskIdentity>(const std::string& path)>;

// Drives A and B. `givenA` and `givenB` are the user's own mappings (command
// line or environment), kept as they are; a drive without one gets the
// rule's choice from `found` (as findFloppyDrives orders it) and whether
// ROOT/dev/fd0 and ROOT/dev/fd1 exist.
DriveAssignments assignDrives(const std::vector<FloppyDrive>& found, bool fd0Exists, bool fd1Exists,
                              const std::optional<DriveAssignment>& givenA = std::nullopt,
                              const std::optional<DriveAssignment>& givenB = std::nullopt,
                              const DiskIdentify& identify = {});

// Whether the two paths name one disk, as assignDrives tells it.
bool nameSameDisk(const std::string& a, const std::string& b, const DiskIdentify& identify = {});

}  // namespace vs
