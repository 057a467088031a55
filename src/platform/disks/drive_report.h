#pragma once
// The text of `volstamp --drives`: what drives A and B stand for and why,
// then one line for each floppy drive found (its model, the size of the
// disk in it, whether this user may write to it, the disk's FAT type and
// label; under it, where it is mounted), then what to do about what stands
// in the way.
//
// Models, mount points, paths and labels come from outside (a USB device,
// a disk's bytes) and are printed through `printable`.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disks/drive_assignment.h"
#include "platform/disks/floppy_detection.h"
#include "platform/text.h"

namespace vs {

// Lines ending in '\n'. `pathExists` tells whether a mapped path exists.
Text drivesReport(const DriveAssignments& drives, const std::vector<FloppyDrive>& found,
                  const std::function<bool(const std::string& path)>& pathExists);

// The bytes of an outside text safe for a terminal: printable ASCII as it
// is, a backslash as \\, every other byte (control bytes, ESC, bytes above
// 0x7E) as \xHH.
std::string printable(std::string_view text);
// "1.44 MB", "1.2 MB", "720 KB", "no disk" (0): floppy sizes, where a MB is
// 1000 KB and a KB 1024 bytes.
std::string mediumSizeText(std::uint64_t bytes);
// Whether the path names anything (a pathExists for the real machine).
bool pathExists(const std::string& path);

}  // namespace vs
