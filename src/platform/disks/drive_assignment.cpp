#include "platform/disks/drive_assignment.h"

namespace vs {
namespace {

// A path a drive may stand for, and what it names.
struct Candidate {
  std::string path;
  std::optional<DiskIdentity> identity;
};

std::optional<DiskIdentity> identityOf(const std::string& path, const DiskIdentify& identify) {
  return identify ? identify(path) : diskIdentityOf(path);
}

std::optional<DiskIdentity> identityOf(const FloppyDrive& drive, const DiskIdentify& identify) {
  if (drive.number) return blockDeviceIdentity(drive.number->major, drive.number->minor);
  return identityOf(drive.devicePath, identify);
}

bool same(const Candidate& x, const Candidate& y) {
  if (x.identity && y.identity) return *x.identity == *y.identity;
  return x.path == y.path;
}

std::optional<Candidate> candidateOf(const std::optional<DriveAssignment>& given, const DiskIdentify& identify) {
  if (!given || !given->path) return std::nullopt;
  return Candidate{*given->path, identityOf(*given->path, identify)};
}

// The first candidate that the other drive does not stand for; else the
// drive's own device, found when it exists and a default otherwise, unless
// the other drive is that device: then this one stands for nothing.
DriveAssignment choose(const std::vector<Candidate>& candidates, const std::optional<Candidate>& taken,
                       const std::string& ownDevice, bool ownDeviceExists, const DiskIdentify& identify) {
  for (const auto& candidate : candidates)
    if (!taken || !same(candidate, *taken)) return DriveAssignment{candidate.path, DriveSource::Found};
  const DriveSource source = ownDeviceExists ? DriveSource::Found : DriveSource::Default;
  if (taken && same(Candidate{ownDevice, identityOf(ownDevice, identify)}, *taken))
    return DriveAssignment{std::nullopt, source};
  return DriveAssignment{ownDevice, source};
}

}  // namespace

bool nameSameDisk(const std::string& a, const std::string& b, const DiskIdentify& identify) {
  return same(Candidate{a, identityOf(a, identify)}, Candidate{b, identityOf(b, identify)});
}

DriveAssignments assignDrives(const std::vector<FloppyDrive>& found, bool fd0Exists, bool fd1Exists,
                              const std::optional<DriveAssignment>& givenA,
                              const std::optional<DriveAssignment>& givenB, const DiskIdentify& identify) {
  std::vector<Candidate> candidates;
  // /dev/fd0 first: the floppy controller's drive found as fd0, or its node
  // alone.
  if (fd0Exists) {
    std::optional<DiskIdentity> fd0;
    for (const auto& drive : found)
      if (drive.name == "fd0") fd0 = identityOf(drive, identify);
    candidates.push_back(Candidate{"/dev/fd0", fd0 ? fd0 : identityOf("/dev/fd0", identify)});
  }
  for (const auto& drive : found) {
    const Candidate candidate{drive.devicePath, identityOf(drive, identify)};
    bool listed = false;
    for (const auto& other : candidates) listed = listed || same(other, candidate);
    if (!listed) candidates.push_back(candidate);
  }

  DriveAssignments drives;
  const auto namedA = candidateOf(givenA, identify);
  const auto namedB = candidateOf(givenB, identify);
  drives.a = givenA ? *givenA : choose(candidates, namedB, "/dev/fd0", fd0Exists, identify);
  drives.b = givenB ? *givenB
                    : choose(candidates, givenA ? namedA : candidateOf(drives.a, identify), "/dev/fd1", fd1Exists, identify);
  drives.sameDisk = namedA && namedB && same(*namedA, *namedB);
  return drives;
}

}  // namespace vs
