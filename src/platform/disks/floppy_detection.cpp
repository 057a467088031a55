#include "platform/disks/floppy_detection.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/disks/drive_state.h"
#include "platform/disks/mount_table.h"
#include "platform/files/system_file.h"

namespace vs {
namespace {

namespace fs = std::filesystem;

// A sysfs attribute fits in a page; a mount table of this size would hold
// some hundred thousand mounts.
constexpr std::size_t kAttributeLimit = 4096;
constexpr std::size_t kMountInfoLimit = 16 << 20;
// 2.88 MB in 512-byte sectors: the largest floppy disk.
constexpr std::uint64_t LargestFloppySectors = 5760;
// The USB interface class of mass storage and its floppy subclass (UFI).
constexpr std::string_view MassStorageClass = "08";
constexpr std::string_view UfiSubclass = "04";

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A sysfs attribute without its blanks and newline; nullopt when missing.
std::optional<std::string> sysfsValue(const fs::path& file) {
  const std::optional<std::string> text = readSystemFile(file.string(), kAttributeLimit);
  if (!text) return std::nullopt;
  return trimmed(*text);
}

std::uint64_t sectorsOf(const fs::path& blockDir) {
  const auto text = sysfsValue(blockDir / "size");
  std::uint64_t sectors = 0;
  if (!text || std::from_chars(text->data(), text->data() + text->size(), sectors).ec != std::errc()) return 0;
  return sectors;
}

bool isControllerName(std::string_view name) {
  return name.size() > 2 && name.substr(0, 2) == "fd" &&
         std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isInside(const fs::path& inner, const fs::path& outer) {
  const auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end() && i != inner.end();
}

// The device's USB interface is the first directory above its sysfs device
// that describes an interface; the drive is a USB floppy drive when that
// interface is mass storage of the UFI subclass.
bool hasUfiInterface(const fs::path& sys, const fs::path& blockDir) {
  std::error_code error;
  const fs::path top = fs::canonical(sys, error);
  if (error) return false;
  fs::path dir = fs::canonical(blockDir / "device", error);
  if (error) return false;
  for (; isInside(dir, top); dir = dir.parent_path()) {
    if (const auto interfaceClass = sysfsValue(dir / "bInterfaceClass"))
      return *interfaceClass == MassStorageClass && sysfsValue(dir / "bInterfaceSubClass") == UfiSubclass;
  }
  return false;
}

std::optional<FloppyKind> floppyKindOf(const fs::path& sys, const fs::path& blockDir, const std::string& name) {
  if (isControllerName(name)) return FloppyKind::Controller;
  if (hasUfiInterface(sys, blockDir)) return FloppyKind::Usb;
  const std::uint64_t sectors = sectorsOf(blockDir);
  if (sysfsValue(blockDir / "removable") == "1" && sectors > 0 && sectors <= LargestFloppySectors)
    return FloppyKind::Removable;
  return std::nullopt;
}

std::string modelOf(const fs::path& blockDir) {
  const std::string vendor = sysfsValue(blockDir / "device" / "vendor").value_or("");
  const std::string model = sysfsValue(blockDir / "device" / "model").value_or("");
  return trimmed(vendor + " " + model);
}

// The entries of a directory; none when it cannot be read. Nothing here
// throws: a sysfs that changes under the search only hides a device.
std::vector<fs::path> entriesOf(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  return entries;
}

// The device numbers of the disk and of its partitions.
std::vector<DeviceNumber> deviceNumbersOf(const fs::path& blockDir) {
  std::vector<DeviceNumber> numbers;
  if (auto own = parseDeviceNumber(sysfsValue(blockDir / "dev").value_or(""))) numbers.push_back(*own);
  for (const auto& dir : entriesOf(blockDir)) {
    if (!sysfsValue(dir / "partition")) continue;
    if (auto part = parseDeviceNumber(sysfsValue(dir / "dev").value_or(""))) numbers.push_back(*part);
  }
  return numbers;
}

std::vector<std::string> mountPointsOf(const std::vector<DeviceNumber>& numbers,
                                       const std::vector<MountEntry>& mounts) {
  std::vector<std::string> points;
  for (const auto& mount : mounts) {
    if (std::find(numbers.begin(), numbers.end(), mount.device) == numbers.end()) continue;
    if (std::find(points.begin(), points.end(), mount.mountPoint) == points.end()) points.push_back(mount.mountPoint);
  }
  return points;
}

// The mount table's whole lines, as far as it can be read (a table cut at
// the limit loses its last, partial line).
std::string mountInfoOf(const fs::path& base) {
  std::string text = readSystemFile((base / "proc/self/mountinfo").string(), kMountInfoLimit).value_or("");
  if (text.size() >= kMountInfoLimit) text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  return text;
}

// sysfs writes a '/' in a device's name as '!' (cciss!c0d0 is /dev/cciss/c0d0).
std::string nodeName(std::string name) {
  std::replace(name.begin(), name.end(), '!', '/');
  return name;
}

// Controller drives, then USB floppy drives, then the drives that only the
// size of their disk makes floppy drives (a card reader with a small card):
// such a drive is never taken for drive A while a real floppy drive is there.
int kindRank(FloppyKind kind) {
  switch (kind) {
    case FloppyKind::Controller: return 0;
    case FloppyKind::Usb: return 1;
    case FloppyKind::Removable: return 2;
  }
  return 2;
}

bool drivesInOrder(const FloppyDrive& a, const FloppyDrive& b) {
  if (kindRank(a.kind) != kindRank(b.kind)) return kindRank(a.kind) < kindRank(b.kind);
  return kernelNameBefore(a.name, b.name);
}

// What is in the drive. A real block device's driver is asked for the
// disk's size and write protection; a node that stands for one (a test's
// tree) keeps what sysfs says.
void probeDisk(FloppyDrive& drive, const std::string& node) {
  struct stat info {};
  if (::stat(node.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) {
    drive.disk = drive.mediumBytes == 0 ? DiskInDrive::of(DiskContent::NoDisk) : readDiskInDrive(node);
    return;
  }
  const DriverAnswer answer = askDriver(*kernelDriveRequests(node));
  switch (answer.medium) {
    case DriverMedium::Disk:
      drive.mediumBytes = answer.bytes;
      if (answer.writeProtected && drive.access == WriteAccess::Writable) drive.access = WriteAccess::WriteProtected;
      drive.disk = readDiskInDrive(node);
      return;
    case DriverMedium::NoDisk:
      drive.mediumBytes = 0;
      drive.disk = DiskInDrive::of(DiskContent::NoDisk);
      return;
    case DriverMedium::NoDevice: drive.disk = DiskInDrive::of(DiskContent::NoDevice); return;
    case DriverMedium::NotYours: drive.disk = DiskInDrive::of(DiskContent::NotReadableByYou); return;
    case DriverMedium::Unknown: drive.disk = DiskInDrive::of(DiskContent::Unreadable); return;
  }
}

}  // namespace

std::vector<FloppyDrive> findFloppyDrives(const std::string& root, DiskProbe probe) {
  const fs::path base(root.empty() ? "/" : root);
  const fs::path sys = base / "sys";
  const auto mounts = parseMountInfo(mountInfoOf(base));

  std::vector<FloppyDrive> drives;
  for (const auto& blockDir : entriesOf(sys / "block")) {
    const std::string name = blockDir.filename().string();
    const auto kind = floppyKindOf(sys, blockDir, name);
    if (!kind) continue;

    FloppyDrive drive;
    drive.name = name;
    drive.devicePath = "/dev/" + nodeName(name);
    drive.number = parseDeviceNumber(sysfsValue(blockDir / "dev").value_or(""));
    drive.kind = *kind;
    drive.model = modelOf(blockDir);
    drive.mediumBytes = sectorsOf(blockDir) * 512;
    drive.mountPoints = mountPointsOf(deviceNumbersOf(blockDir), mounts);
    const std::string node = (base / "dev" / nodeName(name)).string();
    drive.access = writeAccessOf(node, sysfsValue(blockDir / "ro") == "1");
    if (probe == DiskProbe::Read) probeDisk(drive, node);
    drives.push_back(std::move(drive));
  }
  std::sort(drives.begin(), drives.end(), drivesInOrder);
  return drives;
}

std::vector<std::string> mountPointsOfDevice(const std::string& root, DeviceNumber device) {
  const fs::path base(root.empty() ? "/" : root);
  const fs::path blockDir =
      base / "sys/dev/block" / (std::to_string(device.major) + ":" + std::to_string(device.minor));
  std::vector<DeviceNumber> numbers = deviceNumbersOf(blockDir);
  if (std::find(numbers.begin(), numbers.end(), device) == numbers.end()) numbers.push_back(device);
  return mountPointsOf(numbers, parseMountInfo(mountInfoOf(base)));
}

bool deviceNodeExists(const std::string& root, const std::string& name) {
  const fs::path node = fs::path(root.empty() ? "/" : root) / "dev" / name;
  struct stat info {};
  return ::stat(node.c_str(), &info) == 0;
}

bool kernelNameBefore(std::string_view a, std::string_view b) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The end of the run of digits or of non-digits that starts at `at`.
  const auto runEnd = [&](std::string_view s, std::size_t at) {
    const bool digits = isDigit(s[at]);
    while (at < s.size() && isDigit(s[at]) == digits) ++at;
    return at;
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool aDigits = isDigit(a[i]), bDigits = isDigit(b[j]);
    if (aDigits != bDigits) return aDigits;
    std::string_view ra = a.substr(i, runEnd(a, i) - i), rb = b.substr(j, runEnd(b, j) - j);
    i += ra.size();
    j += rb.size();
    if (aDigits) {
      while (ra.size() > 1 && ra.front() == '0') ra.remove_prefix(1);
      while (rb.size() > 1 && rb.front() == '0') rb.remove_prefix(1);
    }
    if (ra.size() != rb.size()) return ra.size() < rb.size();
    if (ra != rb) return ra < rb;
  }
  return a.size() - i < b.size() - j;
}

}  // namespace vs
