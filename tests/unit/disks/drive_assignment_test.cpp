#include "platform/disks/drive_assignment.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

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

std::string shown(const DriveAssignment& drive) {
  static const char* const sources[] = {"command line", "environment", "found", "default"};
  return (drive.path ? *drive.path : "nothing") + " (" + sources[static_cast<int>(drive.source)] + ")";
}

TEST(DriveAssignment, TheRuleForDrivesTheUserDidNotMap) {
  const auto image = DriveAssignment{"/home/u/disk.img", DriveSource::CommandLine};
  const auto sdc = DriveAssignment{"/dev/sdc", DriveSource::Environment};
  const auto sdb = DriveAssignment{"/dev/sdb", DriveSource::Environment};
  const auto nothing = DriveAssignment{std::nullopt, DriveSource::Environment};
  struct Case {
    const char* what;
    std::vector<std::string> found;
    bool fd0, fd1;
    std::optional<DriveAssignment> givenA, givenB;
    const char* a;
    const char* b;
  };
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

TEST(DriveAssignment, OnlyAnAssumedDeviceIsADefaultDevice) {
  const auto drives = assignDrives(drivesAt({"/dev/sdb"}), false, false);
  EXPECT_FALSE(drives.a.location()->isDefaultDevice);
  EXPECT_EQ(drives.b.location()->path, "/dev/fd1");
  EXPECT_TRUE(drives.b.location()->isDefaultDevice) << "missing, it is a drive that does not exist (68)";
  EXPECT_FALSE((DriveAssignment{std::nullopt, DriveSource::CommandLine}.location()));
}

}  // namespace
}  // namespace vs
