#pragma once
// The lines of /proc/self/mountinfo that tell which block device is mounted
// where. The kernel escapes a blank, tab, newline and backslash in a path as
// \040, \011, \012 and \134; the mount point comes back decoded.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vs {

// A device's major:minor number, as sysfs "dev" files and mountinfo write it.
struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  bool operator==(const DeviceNumber&) const = default;
};
// "8:16"; nullopt for anything else (signs, blanks, overflow).
std::optional<DeviceNumber> parseDeviceNumber(std::string_view text);

struct MountEntry {
  DeviceNumber device;
  std::string mountPoint;  // decoded: it may hold blanks, newlines, any byte
};

// One mountinfo line (without its newline); nullopt when it is malformed.
std::optional<MountEntry> parseMountInfoLine(std::string_view line);
// Every well-formed line of the text; the others are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);
// Undoes the kernel's \ooo escapes; a backslash not followed by three octal
// digits (at most \377) stays as it is.
std::string decodeMountField(std::string_view field);

}  // namespace vs
