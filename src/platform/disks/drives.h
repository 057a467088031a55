#pragma once
// Drives A and B: the FAT file systems in the files or block devices that
// VOLSTAMP_DRIVE_A and VOLSTAMP_DRIVE_B name (default /dev/fd0, /dev/fd1).
// The current drive is the host file system.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace vs {

// The attribute bits of a directory entry.
namespace attribute {
inline constexpr std::uint8_t ReadOnly = 0x01;
inline constexpr std::uint8_t Hidden = 0x02;
inline constexpr std::uint8_t System = 0x04;
inline constexpr std::uint8_t VolumeLabel = 0x08;
inline constexpr std::uint8_t Directory = 0x10;
}  // namespace attribute

struct DirectoryEntry {
  Text base;       // name part before the dot, upper case, 1..8 characters
  Text extension;  // 0..3 characters
  std::uint8_t attributes = 0;
};

struct DirectoryListing {
  std::vector<DirectoryEntry> entries;  // directory order
  std::uint32_t bytesPerSector = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t freeClusters = 0;
};

class DiskDrives {
 public:
  virtual ~DiskDrives() = default;
  // True when the letter (upper case) is one of the disk drives.
  virtual bool isDiskDrive(char letter) const = 0;
  // The root directory of the disk in the drive; raises the failure numbers
  // of the drive mapping (68, 71, 72, 57, ...).
  virtual DirectoryListing listRoot(char letter) = 0;
};

}  // namespace vs
