/*
 * Imitates the kernel's block device files under a temporary root, so that code which reads them
 * can be tested without hardware. The constructor makes the directories that hold the links and a
 * first mount table; each later call adds one device, partition, mount or node. Counters run on
 * between calls to keep host numbers, USB ports and mount ids distinct. A disk must be added
 * before its partitions, which are placed by following its link in sys/block.
 */
#include "machine_tree.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vs::testing {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open is caught here too, since writing to an unopened stream leaves it in a failed
  // state.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

MachineTree::MachineTree() {
  fs::create_directories(root() + "/sys/block");
  fs::create_directories(root() + "/dev");
  // Mounts of other devices, which no floppy drive may claim.
  mountInfo_ =
      "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
      "26 22 0:24 / /proc rw,relatime shared:12 - proc proc rw\n"
      "27 22 0:25 / /sys rw,nosuid shared:7 - sysfs sysfs rw\n";
  writeMountInfo();
}

// The block device's directory under /sys/devices/DEVICE/block/NAME, with
// the link /sys/block/NAME to it and its own "device" link.
std::string MachineTree::blockDirOf(const std::string& devicePath, const std::string& name) {
  const std::string blockDir = root() + "/sys/devices/" + devicePath + "/block/" + name;
  fs::create_directories(blockDir);
  // Link targets are relative, so they resolve inside the temporary root and not in the machine's
  // real /sys.
  fs::create_directory_symlink("../devices/" + devicePath + "/block/" + name, root() + "/sys/block/" + name);
  const std::string deviceName = fs::path(devicePath).filename().string();
  // Counted from blockDir, three steps up is the parent of the device directory, so the name must
  // follow: for a device ending in 2:0:0:0 the target is ../../../2:0:0:0.
  fs::create_directory_symlink("../../../" + deviceName, blockDir + "/device");
  return blockDir;
}

void MachineTree::addBlockDevice(const BlockDeviceSpec& spec) {
  // The first device gets host 2, giving host2/target2:0:0/2:0:0:0, and the next one host 3.
  const int host = 2 + scsiHosts_++;
  const std::string scsi = "host" + std::to_string(host) + "/target" + std::to_string(host) + ":0:0/" +
                           std::to_string(host) + ":0:0:0";
  std::string devicePath;
  if (spec.usbClass.empty()) {
    devicePath = "pci0000:00/0000:00:1f.2/ata" + std::to_string(host) + "/" + scsi;
  } else {
    const std::string port = "1-" + std::to_string(++usbPorts_);
    const std::string usbDevice = root() + "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + port;
    // The USB device describes itself by device class; its interface holds
    // the interface class. The root hub's interface sits beside it.
    writeFile(usbDevice + "/bDeviceClass", "00\n");
    writeFile(usbDevice + "/" + port + ":1.0/bInterfaceClass", spec.usbClass + "\n");
    writeFile(usbDevice + "/" + port + ":1.0/bInterfaceSubClass", spec.usbSubclass + "\n");
    writeFile(usbDevice + "/" + port + ":1.0/bInterfaceProtocol", "00\n");
    // Every USB device shares this file; writing it again just replaces it with the same text.
    writeFile(root() + "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-0:1.0/bInterfaceClass", "09\n");
    // The disk hangs below the interface directory, so a walk up from its device link passes the
    // bInterface files written above.
    devicePath = "pci0000:00/0000:00:14.0/usb1/" + port + "/" + port + ":1.0/" + scsi;
  }
  const std::string blockDir = blockDirOf(devicePath, spec.name);
  const std::string device = root() + "/sys/devices/" + devicePath;
  writeFile(device + "/vendor", spec.vendor + "\n");
  writeFile(device + "/model", spec.model + "\n");
  writeFile(blockDir + "/dev", spec.dev + "\n");
  writeFile(blockDir + "/size", std::to_string(spec.sectors) + "\n");
  writeFile(blockDir + "/removable", spec.removable ? "1\n" : "0\n");
  writeFile(blockDir + "/ro", spec.readOnly ? "1\n" : "0\n");
  // /sys/dev/block/MAJOR:MINOR, the way from a device number to the disk.
  fs::create_directories(root() + "/sys/dev/block");
  // The link's name is the device number, so a second block device with the same dev makes this
  // call throw.
  fs::create_directory_symlink("../../devices/" + devicePath + "/block/" + spec.name,
                               root() + "/sys/dev/block/" + spec.dev);
}

void MachineTree::addControllerFloppy(const std::string& name, const std::string& dev) {
  // The digits after "fd" become the platform device's number: fd0 goes to platform/floppy.0.
  const std::string blockDir = blockDirOf("platform/floppy." + name.substr(2), name);
  writeFile(blockDir + "/dev", dev + "\n");
  writeFile(blockDir + "/size", "2880\n");
  writeFile(blockDir + "/removable", "1\n");
  writeFile(blockDir + "/ro", "0\n");
}

void MachineTree::addVirtualDevice(const std::string& name, const std::string& dev, std::uint64_t sectors) {
  // Laid out by hand because blockDirOf would add a device link.
  const std::string blockDir = root() + "/sys/devices/virtual/block/" + name;
  fs::create_directories(blockDir);
  fs::create_directory_symlink("../devices/virtual/block/" + name, root() + "/sys/block/" + name);
  writeFile(blockDir + "/dev", dev + "\n");
  writeFile(blockDir + "/size", std::to_string(sectors) + "\n");
  writeFile(blockDir + "/removable", "0\n");
  writeFile(blockDir + "/ro", "0\n");
}

void MachineTree::addPartition(const std::string& disk, const std::string& partition, const std::string& dev) {
  // Resolving the link puts the partition inside the disk's real directory; canonical throws when
  // the disk was never added.
  const fs::path blockDir = fs::canonical(root() + "/sys/block/" + disk);
  writeFile(blockDir / partition / "dev", dev + "\n");
  writeFile(blockDir / partition / "partition", "1\n");
}

void MachineTree::addMount(const std::string& dev, const std::string& escapedMountPoint) {
  // Ids start at 100, clear of the fixed lines, and the parent is mount 22, the root file system.
  mountInfo_ += std::to_string(100 + mounts_++) + " 22 " + dev + " / " + escapedMountPoint +
                " rw,nosuid,nodev,relatime shared:300 - vfat /dev/sdx rw,fmask=0022,dmask=0022\n";
  writeMountInfo();
}

// Writing truncates, so an image already stored under this name would be emptied.
void MachineTree::addNode(const std::string& name) const { writeFile(root() + "/dev/" + name, ""); }

void MachineTree::writeMountInfo() const { writeFile(root() + "/proc/self/mountinfo", mountInfo_); }

}  // namespace vs::testing
