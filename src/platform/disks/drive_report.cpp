/*
 * Builds the drive report as plain text, from assignments, detected drives and stacks that the
 * caller has already gathered. The report function writes the lines for A and B, then a table of
 * the drives found, and holds the advice back until the table is complete. The helpers return
 * fragments without a final newline, and in the table an empty fragment means there is nothing to
 * say and is skipped. Text from outside, such as paths, models and labels, goes through
 * `printable` before it is joined in. Nothing is remembered between calls.
 */
#include "platform/disks/drive_report.h"

#include <sys/stat.h>

#include <algorithm>

namespace vs {
namespace {

// With no default case the compiler can warn when a FAT type is added; the last return serves a
// value outside the enumerators.
const char* fatName(FatType type) {
  switch (type) {
    case FatType::Fat12: return "FAT12";
    case FatType::Fat16: return "FAT16";
    case FatType::Fat32: return "FAT32";
  }
  return "FAT";
}

// "USB floppy drive TEAC FD-05PUB", for the lines of drives A and B.
std::string kindAndModel(const FloppyDrive& drive) {
  std::string kind;
  switch (drive.kind) {
    case FloppyKind::Controller: kind = "floppy controller drive"; break;
    case FloppyKind::Usb: kind = "USB floppy drive"; break;
    case FloppyKind::Removable: kind = "removable drive"; break;
  }
  return drive.model.empty() ? kind : kind + " " + printable(drive.model);
}

// "TEAC FD-05PUB (USB)", shorter, for the table.
std::string modelAndKind(const FloppyDrive& drive) {
  // Without a model there is nothing for a bracketed kind to follow, so the long wording stands
  // alone, as in "USB floppy drive".
  if (drive.model.empty()) return kindAndModel(drive);
  switch (drive.kind) {
    case FloppyKind::Controller: return printable(drive.model);
    case FloppyKind::Usb: return printable(drive.model) + " (USB)";
    case FloppyKind::Removable: return printable(drive.model) + " (removable)";
  }
  return printable(drive.model);
}

// The floppy drive found that the path names: by its device number (a link
// under /dev/disk/by-id is the drive), by its name only when the path
// cannot be looked at.
const FloppyDrive* foundDrive(const std::vector<FloppyDrive>& found, const std::string& path) {
  // The path is looked up once and then compared with each drive. The comparison by name also
  // serves a drive that has no device number. The pointer returned points into `found`, so it is
  // good only as long as that vector is unchanged.
  const auto named = diskIdentityOf(path);
  for (const FloppyDrive& drive : found) {
    if (named && drive.number) {
      if (*named == blockDeviceIdentity(drive.number->major, drive.number->minor)) return &drive;
    } else if (drive.devicePath == path) {
      return &drive;
    }
  }
  return nullptr;
}

// Only exactly 1 takes the singular, so 0 gives "0 images".
std::string plural(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Counts of zero add no part, so a single hidden name and two odd folders give "1 hidden name, 2
// folders or devices named like images".
std::string leftOutText(const ImageStack::Skipped& skipped) {
  std::vector<std::string> left;
  if (skipped.links != 0) left.push_back(plural(skipped.links, "symbolic link", "symbolic links"));
  if (skipped.hidden != 0) left.push_back(plural(skipped.hidden, "hidden name", "hidden names"));
  if (skipped.others != 0) left.push_back(plural(skipped.others, "folder or device named like an image", "folders or devices named like images"));
  if (skipped.otherNames != 0) left.push_back(plural(skipped.otherNames, "other name of an image", "other names of images"));
  std::string text;
  for (std::size_t i = 0; i < left.size(); ++i) text += (i == 0 ? "" : ", ") + left[i];
  return text;
}

namespace {

// "stack of 200 images in /srv/floppies (-a on the command line); in the
// drive: disk3.img, 3 of 200", and under it what the folder left out.
std::string stackText(const StackInDrive& stack, const std::string& why) {
  // The pointer is not checked here: assignmentLine calls this only for a stack that has images.
  const ImageStack& images = *stack.images;
  const std::size_t count = images.size();
  std::string text = "stack of " + plural(count, "image", "images");
  text += images.kind() == StackKind::Folder ? " in " + printable(images.folder()) : std::string(" named one by one");
  text += " (" + why + "); in the drive: ";
  // The position is asked whether it is empty before its index is used, because a stack that has
  // run out has no image to name. The index counts from 0, so index 2 is printed as "3 of 200".
  if (stack.position.empty())
    text += "nothing, all " + std::to_string(count) + " done";
  else
    text += printable(images.name(stack.position.index())) + ", " + std::to_string(stack.position.index() + 1) +
            " of " + std::to_string(count);
  // The extra line starts with its own newline and ends without one, since the caller closes the
  // whole text.
  const std::string left = leftOutText(images.skipped());
  if (!left.empty()) text += "\n    left out: " + left;
  return text;
}

// The letter must be upper case: 'B' - 'A' + 'a' gives 'b', hence "-b on the command line".
std::string sourceText(char letter, DriveSource source) {
  switch (source) {
    case DriveSource::CommandLine:
      return std::string("-") + static_cast<char>(letter - 'A' + 'a') + " on the command line";
    case DriveSource::Environment: return std::string("VOLSTAMP_DRIVE_") + letter;
    case DriveSource::Found: return "found";
    case DriveSource::Default: return "default";
  }
  return "default";
}

// Tries three cases in order: a stack, a drive that stands for nothing, a single path. The stack
// comes first because it decides what is in the drive, whatever the path says. A stack with no
// images falls through to the other two cases.
std::string assignmentLine(char letter, const DriveAssignment& drive, const std::vector<FloppyDrive>& found,
                           const std::function<bool(const std::string&)>& pathExists,
                           const std::optional<StackInDrive>& stack) {
  const std::string variable = std::string("VOLSTAMP_DRIVE_") + letter;
  const std::string option = std::string("-") + static_cast<char>(letter - 'A' + 'a');
  std::string line = std::string("Drive ") + letter + ": ";
  if (stack && stack->images != nullptr && !stack->images->empty())
    return line + stackText(*stack, sourceText(letter, drive.source));
  // Only an emptied variable or option gets a reason here; for the other sources the line ends at
  // "nothing".
  if (!drive.path) {
    line += "nothing";
    if (drive.source == DriveSource::Environment) line += " (" + variable + " is empty)";
    if (drive.source == DriveSource::CommandLine) line += " (" + option + " is empty on the command line)";
    return line;
  }
  std::string why = sourceText(letter, drive.source);
  // A colon follows "found", since the drive's description completes it ("found: USB floppy
  // drive"); after any other source a semicolon adds a second fact. Whether the path exists is
  // asked only when no detected drive matches it.
  if (const FloppyDrive* known = foundDrive(found, *drive.path))
    why += (drive.source == DriveSource::Found ? ": " : "; ") + kindAndModel(*known);
  else if (!pathExists(*drive.path))
    why += "; it does not exist";
  return line + printable(*drive.path) + " (" + why + ")";
}

std::string accessText(WriteAccess access) {
  switch (access) {
    case WriteAccess::Writable: return "writable";
    case WriteAccess::WriteProtected: return "write-protected";
    case WriteAccess::NotWritableByYou: return "not writable by you";
    case WriteAccess::NoDeviceNode: return "no device node";
  }
  return "";
}

// An empty text means that driveLine has nothing to add: it already reports a missing disk or
// device in other words, and a disk that was not read gives no facts.
std::string diskText(const DiskInDrive& disk) {
  switch (disk.content) {
    case DiskContent::NotRead:
    case DiskContent::NoDisk:
    case DiskContent::NoDevice: return "";
    case DiskContent::NotReadableByYou: return "not readable by you";
    case DiskContent::Unreadable: return "disk unreadable";
    case DiskContent::NotFat: return "not a FAT disk";
    case DiskContent::Fat:
      return std::string(fatName(disk.fatType)) + ", " + (disk.label ? "label " + printable(*disk.label) : "no label");
  }
  return "";
}

// Either sign is enough, so a drive that still reports a size but whose content says there is no
// disk counts as empty.
bool hasNoDisk(const FloppyDrive& drive) {
  return drive.mediumBytes == 0 || drive.disk.content == DiskContent::NoDisk;
}

std::string driveLine(const FloppyDrive& drive, std::size_t pathWidth) {
  std::string line = "  " + printable(drive.devicePath);
  // The line already holds two leading spaces, so its size less 2 is the length of the path. With
  // a width of 9, an 8-character path gets 3 spaces and a 9-character one gets 2. The `min` keeps
  // the unsigned subtraction from wrapping if a path is longer than the width.
  line.append(pathWidth + 2 - std::min(pathWidth, line.size() - 2), ' ');
  line += modelAndKind(drive) + ": ";
  std::vector<std::string> facts;
  // Without a device, size and write access would mean nothing, so this fact stands alone.
  if (drive.disk.content == DiskContent::NoDevice) {
    facts.push_back("no device behind the node (unplugged?)");
  } else {
    facts.push_back(hasNoDisk(drive) ? "no disk" : mediumSizeText(drive.mediumBytes));
    facts.push_back(accessText(drive.access));
    if (!hasNoDisk(drive) && drive.access != WriteAccess::NoDeviceNode) facts.push_back(diskText(drive.disk));
  }
  // A flag rather than the index decides on the comma, because empty facts are skipped and must
  // leave no separator behind.
  bool first = true;
  for (const auto& fact : facts) {
    if (fact.empty()) continue;
    line += (first ? "" : ", ") + fact;
    first = false;
  }
  // Mount points are long: they get a line of their own under the model.
  for (std::size_t i = 0; i < drive.mountPoints.size(); ++i)
    line += "\n" + std::string(pathWidth + 4, ' ') + (i == 0 ? "mounted on " : "and on ") +
            printable(drive.mountPoints[i]);
  return line;
}

// What to do about a drive that cannot be written as it is.
std::vector<std::string> adviceFor(const FloppyDrive& drive) {
  // The conditions are independent: a drive that is mounted and also not writable by this user
  // gives two lines.
  std::vector<std::string> advice;
  const std::string path = printable(drive.devicePath);
  if (!drive.mountPoints.empty())
    advice.push_back(path + " is mounted: unmount it first (udisksctl unmount -b " + path + ")");
  if (drive.disk.content == DiskContent::NoDevice)
    advice.push_back(path + " has no device behind it: plug the drive in again, then run volstamp --drives");
  if (drive.access == WriteAccess::NotWritableByYou || drive.disk.content == DiskContent::NotReadableByYou)
    advice.push_back("You may not use " + path + ": see Permissions in volstamp(1)");
  return advice;
}

}  // namespace

Text drivesReport(const DriveAssignments& drives, const std::vector<FloppyDrive>& found,
                  const std::function<bool(const std::string& path)>& pathExists, const DriveStacks& stacks) {
  Text text = assignmentLine('A', drives.a, found, pathExists, stacks.a) + "\n" +
              assignmentLine('B', drives.b, found, pathExists, stacks.b) + "\n\n";
  // Returning here keeps the table heading from appearing with no rows under it.
  if (found.empty()) {
    return text +
           "No floppy drive found. Plug in a USB floppy drive, or name an image or a\n"
           "device for drive A: volstamp -a PATH, or VOLSTAMP_DRIVE_A=PATH volstamp.\n";
  }
  // The width is measured on the printable form, because that is what driveLine prints and it may
  // differ in length from the raw path.
  std::size_t pathWidth = 0;
  for (const auto& drive : found) pathWidth = std::max(pathWidth, printable(drive.devicePath).size());
  text += found.size() == 1 ? "Floppy drive found:\n" : "Floppy drives found:\n";
  std::vector<std::string> advice;
  for (const auto& drive : found) {
    text += driveLine(drive, pathWidth) + "\n";
    // The returned vector lives until this inner loop ends, so its strings can be moved out
    // instead of copied.
    for (auto& line : adviceFor(drive)) advice.push_back(std::move(line));
  }
  if (!advice.empty()) text += "\n";
  for (const auto& line : advice) text += line + "\n";
  return text;
}

// Rounds to the nearest unit in integer arithmetic. For 1474560 bytes, a MB being 1024000 bytes,
// the hundredths come to 144 and the text to "1.44 MB"; 737280 bytes stay below a MB and give "720
// KB".
std::string mediumSizeText(std::uint64_t bytes) {
  if (bytes == 0) return "no disk";
  constexpr std::uint64_t Kilobyte = 1024, Megabyte = 1000 * Kilobyte;
  if (bytes < Megabyte) return std::to_string((bytes + Kilobyte / 2) / Kilobyte) + " KB";
  const std::uint64_t hundredths = (bytes * 100 + Megabyte / 2) / Megabyte;
  std::string text = std::to_string(hundredths / 100);
  const std::uint64_t fraction = hundredths % 100;
  // Trailing zeros are dropped but a leading one is kept: 120 hundredths give "1.2", 105 give
  // "1.05" and 200 give "2".
  if (fraction != 0) {
    text += "." + std::to_string(fraction / 10);
    if (fraction % 10 != 0) text += std::to_string(fraction % 10);
  }
  return text + " MB";
}

bool pathExists(const std::string& path) {
  struct stat info {};
  // `stat` follows links, so a link whose target is gone counts as missing. So does a path that
  // cannot be reached for lack of permission.
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace vs
