#pragma once
// The floppy drives among the machine's block devices, found from sysfs,
// /proc/self/mountinfo and the device nodes alone: no udev, no library.
// Everything is read under a root path (sysfs at ROOT/sys, mountinfo at
// ROOT/proc/self/mountinfo, nodes at ROOT/dev), so that tests can point the
// search at a tree of their own.
//
// A floppy drive is
//   - a drive of the floppy controller (/sys/block/fdN),
//   - a USB floppy drive: a USB mass-storage interface (class 08) of the
//     floppy subclass UFI (04), with or without a disk in it, or
//   - a removable device whose medium holds at most 2.88 MB (5760 sectors).
// A card reader without a card (removable, no medium) and a USB stick (a
// large medium) are no floppy drives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disks/fat_volume.h"
#include "platform/disks/mount_table.h"
#include "platform/text.h"

namespace vs {

enum class FloppyKind {
  Controller,  // fd0, fd1, ... of the floppy controller
  Usb,         // USB floppy drive (UFI)
  Removable,   // another removable device with a floppy-sized medium
};

// Whether this user may write to the drive's disk.
enum class WriteAccess {
  Writable,
  WriteProtected,    // the device is read-only (the disk's tab), or an image without write bits
  NotWritableByYou,  // the node's owner, group and mode keep this user out
  NoDeviceNode,      // ROOT/dev has no node of that name
};

// What the disk in the drive holds, as its first sectors tell.
enum class DiskContent {
  NotRead,           // the disks were not read (DiskProbe::Skip)
  NoDisk,
  NotReadableByYou,
  Unreadable,        // the node could not be opened or read: "unknown"
  NoDevice,          // the node has no device behind it (the drive is gone)
  NotFat,
  Fat,
};

struct DiskInDrive {
  DiskContent content = DiskContent::NotRead;
  FatType fatType = FatType::Fat12;   // when content is Fat
  std::optional<Text> label;          // trimmed; nullopt: no label (untrusted bytes)

  static DiskInDrive of(DiskContent content) {
    DiskInDrive disk;
    disk.content = content;
    return disk;
  }
};

struct FloppyDrive {
  std::string name;        // the kernel's name: "fd0", "sdb"
  std::string devicePath;  // the node as the user names it: "/dev/sdb" (not under the root)
  std::optional<DeviceNumber> number;  // sysfs "dev": what the drive is, whatever names its node
  FloppyKind kind = FloppyKind::Removable;
  std::string model;       // sysfs vendor and model, trimmed; may be empty (untrusted bytes)
  std::uint64_t mediumBytes = 0;  // 0: no disk in the drive
  std::vector<std::string> mountPoints;  // of the device and its partitions, decoded
  WriteAccess access = WriteAccess::Writable;
  DiskInDrive disk;

  bool isUsb() const { return kind == FloppyKind::Usb; }
};

// Whether findFloppyDrives opens each drive to read the disk in it. Opening
// a floppy controller drive without a disk can spin its motor for seconds,
// so only `volstamp --drives` reads the disks.
enum class DiskProbe { Skip, Read };

// The floppy drives: fd0, fd1, ... first, then the USB floppy drives,
// then the drives found by the size of their disk alone, each group in the
// kernel's name order (sda < sdb < sdaa). A tree without sysfs gives none.
// With DiskProbe::Read, a drive whose node is a real block device is asked
// through its driver (askDriver) for its disk's size and write protection:
// sysfs shows neither truly for a floppy controller drive.
std::vector<FloppyDrive> findFloppyDrives(const std::string& root = "/", DiskProbe probe = DiskProbe::Skip);

// Where the block device of that number, or one of its partitions, is
// mounted (ROOT/sys/dev/block, ROOT/proc/self/mountinfo); decoded, each
// place once.
std::vector<std::string> mountPointsOfDevice(const std::string& root, DeviceNumber device);

// Whether ROOT/dev/NAME exists ("fd0", "fd1").
bool deviceNodeExists(const std::string& root, const std::string& name);

// The kernel's name order: runs of digits compare by value, runs of other
// characters by length and then byte by byte, so sdz < sdaa and fd2 < fd10.
bool kernelNameBefore(std::string_view a, std::string_view b);

// What a node (image file or block device) holds, opened read-only and
// non-blocking; the node must be a block device or a regular file.
DiskInDrive readDiskInDrive(const std::string& node);
// Whether this user may write to the node; `readOnlyFlag` is the device's
// sysfs "ro" attribute.
WriteAccess writeAccessOf(const std::string& node, bool readOnlyFlag);

}  // namespace vs
