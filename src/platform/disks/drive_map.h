#pragma once
// What drives A and B stand for in this run, and why.
//
// The program settles it once at start: a drive named on the command line
// (-a, -b), else by VOLSTAMP_DRIVE_A or VOLSTAMP_DRIVE_B, else a floppy
// drive found on the machine, else the default device (/dev/fd0, /dev/fd1).
// A folder of images, or several images named one by one, make the drive a
// stack: it holds one image at a time, and after the last one it is empty.
//
// The commands the program runs (LABEL.COM, the interpreter's VOL) must see
// the same drives, so the program puts the outcome into the environment
// they inherit: VOLSTAMP_DRIVE_A names the device or image in the drive
// (for a stack, the image in it now) and VOLSTAMP_DRIVE_A_FROM says where it
// came from, so that a failure can name its real cause. A command run by
// hand, without them, settles the drives by the same rule as the program,
// from the environment and the machine; a folder is no disk to it.

#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "platform/disks/block_device.h"
#include "platform/disks/drive_assignment.h"
#include "platform/disks/image_stack.h"

namespace vs {

struct DriveStack {
  ImageStack images;
  StackPosition position;
};

struct MappedDrive {
  DriveSource source = DriveSource::Default;
  // The device or image; nullopt when the drive stands for nothing. Unused
  // while the drive holds a stack.
  std::optional<std::string> path;
  std::shared_ptr<DriveStack> stack;

  bool holdsStack() const { return stack != nullptr; }
  // The disk in the drive now: the path, or the stack's image; nullopt when
  // the drive stands for nothing or its stack has run out.
  std::optional<std::string> diskPath() const;
};

struct DriveMap {
  MappedDrive a;
  MappedDrive b;

  MappedDrive& drive(char letter) { return letter == 'B' || letter == 'b' ? b : a; }
  const MappedDrive& drive(char letter) const { return letter == 'B' || letter == 'b' ? b : a; }
  DriveAssignments assignments() const;
};

// Where sysfs, /proc and /dev are read when the machine is searched for
// floppy drives: VOLSTAMP_SYSTEM_ROOT, else "/".
std::string systemRoot();

// The drives of this run, from the options, the environment and the
// machine (searched only for a drive that nothing else names). A usage
// problem (a stack of images that cannot be made) comes back as the
// argument or variable at fault and why.
struct DriveMapProblem {
  std::string culprit;  // "-a", "VOLSTAMP_DRIVE_B", ...
  std::string why;
};
// The paths named for a drive on the command line (one empty text: the
// drive stands for nothing); nullopt when the command line names none.
struct NamedDrives {
  std::optional<std::vector<std::string>> a;
  std::optional<std::vector<std::string>> b;
};
std::optional<DriveMapProblem> settleDrives(const NamedDrives& named, DriveMap& out);

// Makes the commands the program starts, and the program's own disk
// access, see the drives as they are now.
void exportDrives(const DriveMap& drives);

// Where the disk in the drive is, as this process sees it (what the program
// exported, else the environment and the machine); nullopt when the letter
// is no drive or the drive stands for nothing.
std::optional<DeviceLocation> exportedDriveLocation(char letter);

// Why the drive stands for what it does, as this process sees it: for a
// message that names the cause of a failure and what to change.
struct DriveOrigin {
  DriveSource source = DriveSource::Default;
  // Settled by the program and handed down; false for a command run by hand.
  bool fromProgram = false;
  // For a drive that holds a stack: the image's number (1-based; 0 when the
  // stack has run out) and how many images it has.
  bool holdsStack = false;
  std::size_t stackImage = 0;
  std::size_t stackCount = 0;
  // Run by hand: drive B was named as the disk drive A is, and stands for
  // nothing.
  bool sameDiskAsA = false;
};
DriveOrigin exportedDriveOrigin(char letter);

}  // namespace vs
