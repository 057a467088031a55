/*
 * Checks which device or image drives A and B end up with, given the floppy drives found, whether
 * the fd0 and fd1 nodes exist, and what the user named. Most of the work is in tables: each row is
 * fed to assignDrives, and each resulting drive is compared as one text of path and source made by
 * shown(). The found drives are built by drivesAt(), and where identity matters a lambda supplies
 * it. A drive the user named keeps its path, and the rule fills in the other.
 */
#include "platform/disks/drive_assignment.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

// Each path must begin with "/dev/": five characters are cut off to get the name, and a path
// shorter than that would throw. /dev/fd0 becomes fd0 of the Controller kind, /dev/sdb becomes sdb
// of the Usb kind. The device number is left for the caller to set.
std::vector<FloppyDrive> drivesAt(const std::vector<std::string>& paths) {
  std::vector<FloppyDrive> drives;
  for (const auto& path : paths) {
    FloppyDrive drive;
    drive.name = path.substr(5);
    drive.devicePath = path;
    drive.kind = drive.name.rfind("fd", 0) == 0 ? FloppyKind::Controller : FloppyKind::Usb;
    drives.push_back(drive);
  }
  return drives;
}

// The source's number picks the word, so the words must stand in the order of the DriveSource
// values. A drive without a path shows as "nothing", for example "nothing (environment)".
std::string shown(const DriveAssignment& drive) {
  static const char* const sources[] = {"command line", "environment", "found", "default"};
  return (drive.path ? *drive.path : "nothing") + " (" + sources[static_cast<int>(drive.source)] + ")";
}

TEST(DriveAssignment, TheRuleForDrivesTheUserDidNotMap) {
  const auto image = DriveAssignment{"/home/u/disk.img", DriveSource::CommandLine};
  const auto sdc = DriveAssignment{"/dev/sdc", DriveSource::Environment};
  const auto sdb = DriveAssignment{"/dev/sdb", DriveSource::Environment};
  // Given, but without a path: it still counts as the user's choice, so a found drive is not put
  // in its place.
  const auto nothing = DriveAssignment{std::nullopt, DriveSource::Environment};
  struct Case {
    const char* what;
    std::vector<std::string> found;
    // Whether the nodes /dev/fd0 and /dev/fd1 exist, passed apart from the found list: a node can
    // be there without a found entry, and fd0 then still takes drive A ahead of a USB drive.
    bool fd0, fd1;
    std::optional<DriveAssignment> givenA, givenB;
    const char* a;
    const char* b;
  };
  // Drives not given take the found devices in order, skipping one the user gave to the other
  // drive: with sdb and sdc found and A given sdc, B gets sdb. When none is left, A falls to
  // /dev/fd0 and B to /dev/fd1, shown as default unless the node exists.
  const Case cases[] = {
      {"nothing found", {}, false, false, {}, {}, "/dev/fd0 (default)", "/dev/fd1 (default)"},
      {"/dev/fd0 exists", {}, true, false, {}, {}, "/dev/fd0 (found)", "/dev/fd1 (default)"},
      {"both nodes exist", {}, true, true, {}, {}, "/dev/fd0 (found)", "/dev/fd1 (found)"},
      {"one USB drive", {"/dev/sdb"}, false, false, {}, {}, "/dev/sdb (found)", "/dev/fd1 (default)"},
      {"two USB drives", {"/dev/sdb", "/dev/sdc", "/dev/sdd"}, false, false, {}, {},
       "/dev/sdb (found)", "/dev/sdc (found)"},
      {"fd0 and a USB drive", {"/dev/fd0", "/dev/sdb"}, true, false, {}, {}, "/dev/fd0 (found)", "/dev/sdb (found)"},
      {"fd0 and fd1", {"/dev/fd0", "/dev/fd1", "/dev/sdb"}, true, true, {}, {}, "/dev/fd0 (found)", "/dev/fd1 (found)"},
      {"fd0 node without sysfs", {"/dev/sdb"}, true, false, {}, {}, "/dev/fd0 (found)", "/dev/sdb (found)"},
      {"A is an image", {"/dev/sdb"}, false, false, image, {}, "/home/u/disk.img (command line)", "/dev/sdb (found)"},
      {"A is the second drive", {"/dev/sdb", "/dev/sdc"}, false, false, sdc, {}, "/dev/sdc (environment)",
       "/dev/sdb (found)"},
      {"A is the only drive", {"/dev/sdc"}, false, false, sdc, {}, "/dev/sdc (environment)", "/dev/fd1 (default)"},
      {"B is the only drive", {"/dev/sdb"}, false, false, {}, sdb, "/dev/fd0 (default)", "/dev/sdb (environment)"},
      {"A stands for nothing", {"/dev/sdb"}, false, false, nothing, {}, "nothing (environment)", "/dev/sdb (found)"},
      {"both given", {"/dev/sdb"}, true, true, image, nothing, "/home/u/disk.img (command line)",
       "nothing (environment)"},
  };
  for (const auto& c : cases) {
    const auto drives = assignDrives(drivesAt(c.found), c.fd0, c.fd1, c.givenA, c.givenB);
    EXPECT_EQ(shown(drives.a), c.a) << c.what;
    EXPECT_EQ(shown(drives.b), c.b) << c.what;
  }
}

// What the user names is recognised by the device it is, however it is
// named: a link under /dev/disk/by-id is the drive found as /dev/sdc, and
// drive B is never the device drive A is.
TEST(DriveAssignment, DevicesAreToldApartByWhatTheyAreNotByTheirNames) {
  std::vector<FloppyDrive> found = drivesAt({"/dev/sdb", "/dev/sdc"});
  // These numbers match what identify returns for /dev/sdb and its by-id link, so the link can be
  // tied to the found drive.
  found[0].number = DeviceNumber{8, 16};
  found[1].number = DeviceNumber{8, 32};
  const DiskIdentify identify = [](const std::string& path) -> std::optional<DiskIdentity> {
    if (path == "/dev/sdb" || path == "/dev/disk/by-id/usb-TEAC_FD-05PUB") return blockDeviceIdentity(8, 16);
    if (path == "/dev/sdc" || path == "/dev/disk/by-id/usb-Y-E_DATA") return blockDeviceIdentity(8, 32);
    if (path == "/dev/fd1") return blockDeviceIdentity(2, 1);
    if (path == "/home/u/disk.img" || path == "/home/u/same-disk.img") return DiskIdentity{false, 2049, 12};
    return std::nullopt;
  };
  const auto env = [](const char* path) { return DriveAssignment{path, DriveSource::Environment}; };
  struct Case {
    const char* what;
    std::optional<DriveAssignment> givenA, givenB;
    const char* a;
    const char* b;
    // True when the user named one disk for both drives: the two assignments stay as given, and
    // this flag alone reports the clash.
    bool sameDisk;
  };
  const Case cases[] = {
      {"A through a link to the first drive", env("/dev/disk/by-id/usb-TEAC_FD-05PUB"), {},
       "/dev/disk/by-id/usb-TEAC_FD-05PUB (environment)", "/dev/sdc (found)", false},
      {"A through a link to the second drive", env("/dev/disk/by-id/usb-Y-E_DATA"), {},
       "/dev/disk/by-id/usb-Y-E_DATA (environment)", "/dev/sdb (found)", false},
      {"B through a link to the first drive", {}, env("/dev/disk/by-id/usb-TEAC_FD-05PUB"), "/dev/sdc (found)",
       "/dev/disk/by-id/usb-TEAC_FD-05PUB (environment)", false},
      {"both named, one device", env("/dev/sdc"), env("/dev/disk/by-id/usb-Y-E_DATA"), "/dev/sdc (environment)",
       "/dev/disk/by-id/usb-Y-E_DATA (environment)", true},
      {"both named, one image", env("/home/u/disk.img"), env("/home/u/same-disk.img"), "/home/u/disk.img (environment)",
       "/home/u/same-disk.img (environment)", true},
      {"both named, two devices", env("/dev/sdb"), env("/dev/disk/by-id/usb-Y-E_DATA"), "/dev/sdb (environment)",
       "/dev/disk/by-id/usb-Y-E_DATA (environment)", false},
  };
  for (const auto& c : cases) {
    const auto drives = assignDrives(found, false, false, c.givenA, c.givenB, identify);
    EXPECT_EQ(shown(drives.a), c.a) << c.what;
    EXPECT_EQ(shown(drives.b), c.b) << c.what;
    EXPECT_EQ(drives.sameDisk, c.sameDisk) << c.what;
  }
  // Nothing found, and A is the device B would be assumed to be.
  const auto drives = assignDrives({}, false, true, env("/dev/fd1"), {}, identify);
  // B would fall to /dev/fd1, whose node exists, but A already is that device, so B is left with
  // nothing rather than sharing it.
  EXPECT_EQ(shown(drives.b), "nothing (found)");
}

TEST(DriveAssignment, OnlyAnAssumedDeviceIsADefaultDevice) {
  // The one found drive goes to A, so B has to be assumed, which gives a location of each sort to
  // compare.
  const auto drives = assignDrives(drivesAt({"/dev/sdb"}), false, false);
  EXPECT_FALSE(drives.a.location()->isDefaultDevice);
  EXPECT_EQ(drives.b.location()->path, "/dev/fd1");
  EXPECT_TRUE(drives.b.location()->isDefaultDevice) << "missing, it is a drive that does not exist (68)";
  EXPECT_FALSE((DriveAssignment{std::nullopt, DriveSource::CommandLine}.location()));
}

}  // namespace
}  // namespace vs
