#pragma once
// The text of `volstamp --drives`: what drives A and B stand for and why,
// then one line for each floppy drive found (its model, the size of the
// disk in it, whether this user may write to it, the disk's FAT type and
// label; under it, where it is mounted), then what to do about what stands
// in the way.
//
// A stack drive's line names the folder (or that the images were named one
// by one), how many images it holds, and the image in the drive:
//
//   Drive A: stack of 200 images in /srv/floppies (-a on the command line); in the drive: disk3.img, 3 of 200
//
// Models, mount points, paths and labels come from outside (a USB device,
// a disk's bytes) and are printed through `printable`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disks/drive_assignment.h"
#include "platform/disks/floppy_detection.h"
#include "platform/disks/image_stack.h"
#include "platform/terminal/safe_text.h"
#include "platform/text.h"

namespace vs {

// A drive that holds a stack of images: its line says so, and which image
// is in the drive.
struct StackInDrive {
  const ImageStack* images = nullptr;
  StackPosition position;
};
struct DriveStacks {
  std::optional<StackInDrive> a;
  std::optional<StackInDrive> b;
};

// Lines ending in '\n'. `pathExists` tells whether a mapped path exists.
Text drivesReport(const DriveAssignments& drives, const std::vector<FloppyDrive>& found,
                  const std::function<bool(const std::string& path)>& pathExists, const DriveStacks& stacks = {});

// What a folder's stack left out, as "2 symbolic links, 1 other name of an
// image"; empty when it left out nothing.
std::string leftOutText(const ImageStack::Skipped& skipped);

// "1.44 MB", "1.2 MB", "720 KB", "no disk" (0): floppy sizes, where a MB is
// 1000 KB and a KB 1024 bytes.
std::string mediumSizeText(std::uint64_t bytes);
// Whether the path names anything (a pathExists for the real machine).
bool pathExists(const std::string& path);

}  // namespace vs
