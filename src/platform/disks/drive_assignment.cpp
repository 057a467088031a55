#include "platform/disks/drive_assignment.h"

#include <algorithm>

namespace vs {
namespace {

// The first candidate that the other drive does not stand for; else the
// drive's own device, found when it exists and a default otherwise.
DriveAssignment choose(const std::vector<std::string>& candidates, const std::optional<std::string>& taken,
                       const std::string& ownDevice, bool ownDeviceExists) {
  for (const auto& path : candidates)
    if (path != taken) return DriveAssignment{path, DriveSource::Found};
  return DriveAssignment{ownDevice, ownDeviceExists ? DriveSource::Found : DriveSource::Default};
}

}  // namespace

DriveAssignments assignDrives(const std::vector<FloppyDrive>& found, bool fd0Exists, bool fd1Exists,
                              const std::optional<DriveAssignment>& givenA,
                              const std::optional<DriveAssignment>& givenB) {
  std::vector<std::string> candidates;
  if (fd0Exists) candidates.push_back("/dev/fd0");
  for (const auto& drive : found)
    if (std::find(candidates.begin(), candidates.end(), drive.devicePath) == candidates.end())
      candidates.push_back(drive.devicePath);

  DriveAssignments drives;
  drives.a = givenA ? *givenA : choose(candidates, givenB ? givenB->path : std::nullopt, "/dev/fd0", fd0Exists);
  drives.b = givenB ? *givenB : choose(candidates, drives.a.path, "/dev/fd1", fd1Exists);
  return drives;
}

}  // namespace vs
