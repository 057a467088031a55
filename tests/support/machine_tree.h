#pragma once
// A machine's block devices as floppy detection reads them, under a
// temporary directory: sysfs (ROOT/sys) laid out as the kernel lays it out,
// with /sys/block links into /sys/devices and device links up to the USB
// interface, ROOT/proc/self/mountinfo, and ROOT/dev with regular files
// standing for the device nodes.

#include <cstdint>
#include <string>

#include "temp_host_directory.h"

namespace vs::testing {

struct BlockDeviceSpec {
  std::string name;               // "sdb"
  std::string dev;                // major:minor, "8:16"
  std::uint64_t sectors = 0;      // 512-byte sectors of the medium; 0: none
  bool removable = false;
  bool readOnly = false;
  std::string vendor, model;      // as the SCSI inquiry gives them (blank-padded)
  // The USB interface above the SCSI device ("08", "04" for UFI); an empty
  // class puts the device on a SATA port instead.
  std::string usbClass, usbSubclass;
};

class MachineTree {
 public:
  MachineTree();

  const std::string& root() const { return dir_.path(); }
  const TempDirectory& dir() const { return dir_; }

  void addBlockDevice(const BlockDeviceSpec& spec);
  // fdN of the floppy controller (removable, 2880 sectors, no model).
  void addControllerFloppy(const std::string& name, const std::string& dev);
  // A virtual device (loop, zram): no device link, not removable.
  void addVirtualDevice(const std::string& name, const std::string& dev, std::uint64_t sectors);
  void addPartition(const std::string& disk, const std::string& partition, const std::string& dev);
  // A mountinfo line for major:minor on the mount point as the kernel
  // escapes it ("/media/u/MY\\040DISK").
  void addMount(const std::string& dev, const std::string& escapedMountPoint);
  // ROOT/dev/NAME as an empty regular file (images go there with makeFatImage).
  void addNode(const std::string& name) const;

 private:
  void writeMountInfo() const;
  std::string blockDirOf(const std::string& devicePath, const std::string& name);

  TempDirectory dir_;
  std::string mountInfo_;
  int mounts_ = 0;
  int usbPorts_ = 0;
  int scsiHosts_ = 0;
};

}  // namespace vs::testing
