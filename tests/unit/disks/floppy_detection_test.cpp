#include "platform/disks/floppy_detection.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "fat_images.h"
#include "machine_tree.h"

namespace vs {
namespace {

using namespace vs::testing;

constexpr std::uint64_t Floppy144 = 2880;  // sectors

BlockDeviceSpec usbFloppy(const std::string& name, const std::string& dev, std::uint64_t sectors) {
  return {name, dev, sectors, true, false, "TEAC    ", "FD-05PUB        ", "08", "04"};
}
BlockDeviceSpec cardReader(const std::string& name, const std::string& dev) {
  return {name, dev, 0, true, false, "Generic-", "SD/MMC          ", "08", "06"};
}
BlockDeviceSpec usbStick(const std::string& name, const std::string& dev) {
  return {name, dev, 15633408, true, false, "SanDisk ", "Cruzer Blade    ", "08", "06"};
}
BlockDeviceSpec sataDisk(const std::string& name, const std::string& dev, std::uint64_t sectors) {
  return {name, dev, sectors, false, false, "ATA     ", "Samsung SSD 870 ", "", ""};
}

std::vector<std::string> namesOf(const std::vector<FloppyDrive>& drives) {
  std::vector<std::string> names;
  for (const auto& d : drives) names.push_back(d.name);
  return names;
}

#define REQUIRE_MKFS() \
  if (!haveTool("mkfs.fat")) GTEST_SKIP() << "mkfs.fat is not installed"

TEST(FloppyDetection, OnlyFloppyDrivesAreFound) {
  MachineTree tree;
  tree.addBlockDevice(sataDisk("sda", "8:0", 500118192));
  tree.addBlockDevice(usbFloppy("sdb", "8:16", Floppy144));
  tree.addBlockDevice(cardReader("sdc", "8:32"));
  tree.addBlockDevice(usbStick("sdd", "8:48"));
  tree.addBlockDevice(usbFloppy("sde", "8:64", 0));  // no disk in it
  // A USB floppy drive that calls itself SCSI: a removable device with a
  // floppy's medium, here the largest, 2.88 MB.
  tree.addBlockDevice({"sdf", "8:80", 5760, true, false, "NEC     ", "USB UF000x       ", "08", "06"});
  // Small, but not removable, or removable and a little larger than 2.88 MB.
  tree.addBlockDevice(sataDisk("sdg", "8:96", 2880));
  tree.addBlockDevice({"sdh", "8:112", 5761, true, false, "X", "Y", "08", "06"});
  tree.addVirtualDevice("loop0", "7:0", 2880);
  tree.addVirtualDevice("zram0", "252:0", 8388608);
  tree.addVirtualDevice("ram0", "1:0", 2880);

  const auto drives = findFloppyDrives(tree.root());
  ASSERT_EQ(namesOf(drives), (std::vector<std::string>{"sdb", "sde", "sdf"}));
  EXPECT_EQ(drives[0].devicePath, "/dev/sdb");
  EXPECT_EQ(drives[0].kind, FloppyKind::Usb);
  EXPECT_TRUE(drives[0].isUsb());
  EXPECT_EQ(drives[0].model, "TEAC FD-05PUB");
  EXPECT_EQ(drives[0].mediumBytes, 1474560u);
  EXPECT_EQ(drives[1].kind, FloppyKind::Usb);
  EXPECT_EQ(drives[1].mediumBytes, 0u) << "a USB floppy drive without a disk is still one";
  EXPECT_EQ(drives[2].kind, FloppyKind::Removable);
  EXPECT_EQ(drives[2].mediumBytes, 2949120u);
  for (const auto& d : drives) EXPECT_EQ(d.disk.content, DiskContent::NotRead) << "the disks are read only on request";
}

TEST(FloppyDetection, TheDiskInTheDrive) {
  REQUIRE_MKFS();
  MachineTree tree;
  tree.addBlockDevice(usbFloppy("sdb", "8:16", Floppy144));
  tree.addBlockDevice(usbFloppy("sdc", "8:32", Floppy144));
  tree.addBlockDevice(usbFloppy("sdd", "8:48", Floppy144));
  tree.addBlockDevice(usbFloppy("sde", "8:64", 0));
  tree.addBlockDevice(usbFloppy("sdf", "8:80", Floppy144));
  makeFatImage(tree.dir(), "dev/sdb", 1440, 12, {"-n", "00000000001"});
  makeFatImage(tree.dir(), "dev/sdc", 1440, 12);
  tree.dir().write("dev/sdd", std::string(1474560, '\xf6'));  // formatted, no file system
  tree.addNode("sde");
  // No node for sdf.

  const auto drives = findFloppyDrives(tree.root(), DiskProbe::Read);
  ASSERT_EQ(drives.size(), 5u);
  EXPECT_EQ(drives[0].disk.content, DiskContent::Fat);
  EXPECT_EQ(drives[0].disk.fatType, FatType::Fat12);
  EXPECT_EQ(drives[0].disk.label, "00000000001");
  EXPECT_EQ(drives[1].disk.content, DiskContent::Fat);
  EXPECT_EQ(drives[1].disk.label, std::nullopt);
  EXPECT_EQ(drives[2].disk.content, DiskContent::NotFat);
  EXPECT_EQ(drives[3].disk.content, DiskContent::NoDisk) << "no medium: the node is not even opened";
  EXPECT_EQ(drives[4].disk.content, DiskContent::Unreadable);
  EXPECT_EQ(drives[4].access, WriteAccess::NoDeviceNode);
}

TEST(FloppyDetection, NodesThatAreNoDisks) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // A FIFO without a writer would block an open for reading: it is never opened.
  EXPECT_EQ(readDiskInDrive(dir.file("fifo")).content, DiskContent::Unreadable);
  EXPECT_EQ(readDiskInDrive(dir.path()).content, DiskContent::Unreadable);
  EXPECT_EQ(readDiskInDrive(dir.file("missing")).content, DiskContent::Unreadable);
  dir.write("short", "\xeb\x3c\x90");
  EXPECT_EQ(readDiskInDrive(dir.file("short")).content, DiskContent::NotFat);
  dir.write("empty", "");
  EXPECT_EQ(readDiskInDrive(dir.file("empty")).content, DiskContent::NotFat);
}

// A real block device: the node is opened without blocking and its size
// comes from the device.
TEST(FloppyDetection, TheDiskOnALoopDevice) {
  REQUIRE_MKFS();
  if (::geteuid() != 0 || !haveTool("losetup")) GTEST_SKIP() << "loop devices need root and losetup";
  TempDir dir;
  const std::string image = makeFatImage(dir, "a.img", 1440, 12, {"-n", "00000000042"});
  const ToolResult attached = runTool({"losetup", "--find", "--show", image});
  if (attached.status != 0) GTEST_SKIP() << "no loop device: " << attached.output;
  const std::string node = attached.output.substr(0, attached.output.find('\n'));
  const DiskInDrive disk = readDiskInDrive(node);
  const WriteAccess access = writeAccessOf(node, false);
  runTool({"losetup", "--detach", node});
  EXPECT_EQ(disk.content, DiskContent::Fat) << node;
  EXPECT_EQ(disk.label, "00000000042");
  EXPECT_EQ(access, WriteAccess::Writable);
}

TEST(FloppyDetection, MountPointsOfTheDriveAndItsPartitions) {
  MachineTree tree;
  tree.addBlockDevice(usbFloppy("sdb", "8:16", Floppy144));
  tree.addBlockDevice(usbFloppy("sdc", "8:32", Floppy144));
  tree.addPartition("sdc", "sdc1", "8:33");
  tree.addBlockDevice(usbFloppy("sdd", "8:48", Floppy144));
  tree.addMount("8:16", "/media/u/MY\\040DISK");
  tree.addMount("8:16", "/media/u/MY\\040DISK");  // mounted twice on one place: one mount point
  tree.addMount("8:33", "/mnt/floppy");
  tree.addMount("8:16", "/srv/b");
  tree.addMount("8:0", "/media/u/other");

  const auto drives = findFloppyDrives(tree.root());
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].mountPoints, (std::vector<std::string>{"/media/u/MY DISK", "/srv/b"}));
  EXPECT_EQ(drives[1].mountPoints, (std::vector<std::string>{"/mnt/floppy"})) << "a partition's mount counts";
  EXPECT_TRUE(drives[2].mountPoints.empty());
}

// Where a busy device is mounted, from its device number alone: the disk
// itself or one of its partitions.
TEST(FloppyDetection, MountPointsOfADeviceNumber) {
  MachineTree tree;
  tree.addBlockDevice(usbFloppy("sdb", "8:16", Floppy144));
  tree.addBlockDevice(usbFloppy("sdc", "8:32", Floppy144));
  tree.addPartition("sdc", "sdc1", "8:33");
  tree.addMount("8:16", "/media/u/MY\\040DISK");
  tree.addMount("8:33", "/mnt/floppy");
  tree.addMount("7:0", "/mnt/loop");
  EXPECT_EQ(mountPointsOfDevice(tree.root(), {8, 16}), (std::vector<std::string>{"/media/u/MY DISK"}));
  EXPECT_EQ(mountPointsOfDevice(tree.root(), {8, 32}), (std::vector<std::string>{"/mnt/floppy"}));
  EXPECT_EQ(mountPointsOfDevice(tree.root(), {7, 0}), (std::vector<std::string>{"/mnt/loop"}))
      << "a device sysfs does not show: its own number still counts";
  EXPECT_TRUE(mountPointsOfDevice(tree.root(), {8, 48}).empty());
}

// Runs `check` in a child that has `seconds` to finish: a read that blocks
// fails the test instead of hanging it.
void finishesWithin(unsigned seconds, const std::function<bool()>& check) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(seconds);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "still reading after " << seconds << " s";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the wrong mount points";
}

// A tree under VOLSTAMP_SYSTEM_ROOT is anybody's: a mountinfo or attribute
// that is a FIFO, or a device that never ends, is read without waiting and
// only so far.
TEST(FloppyDetection, OddFilesOfTheTreeAreReadWithoutBlockingAndBounded) {
  MachineTree tree;
  tree.addBlockDevice(usbFloppy("sdb", "8:16", Floppy144));
  const std::string mountInfo = tree.root() + "/proc/self/mountinfo";
  const std::string line = "100 22 8:16 / /media/fifo rw - vfat /dev/sdb rw\n";
  const auto mountPoints = [&] {
    const auto drives = findFloppyDrives(tree.root());
    return drives.size() == 1 ? drives[0].mountPoints : std::vector<std::string>{"(no drive)"};
  };
  const auto fifo = [](const std::string& path) {
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };

  fifo(mountInfo);  // nobody writes
  finishesWithin(5, [&] { return mountPoints().empty(); });

  // A writer that keeps it open: what it wrote is read, then no more waited for.
  fifo(mountInfo);
  const int reader = ::open(mountInfo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open(mountInfo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  finishesWithin(5, [&] { return mountPoints() == std::vector<std::string>{"/media/fifo"}; });
  ::close(writer);
  ::close(reader);

  std::filesystem::remove(mountInfo);
  std::filesystem::create_symlink("/dev/zero", mountInfo);  // never ends
  finishesWithin(5, [&] { return mountPoints().empty() && mountPointsOfDevice(tree.root(), {8, 16}).empty(); });

  // The attributes too: a FIFO for the size is read as no size.
  std::filesystem::remove(mountInfo);
  fifo(tree.root() + "/sys/block/sdb/size");
  finishesWithin(5, [&] { return findFloppyDrives(tree.root()).size() == 1; });
}

TEST(FloppyDetection, ControllerDrivesFirstThenTheKernelsNameOrder) {
  MachineTree tree;
  tree.addBlockDevice(usbFloppy("sdaa", "65:160", Floppy144));
  tree.addBlockDevice(usbFloppy("sdc", "8:32", 0));
  tree.addBlockDevice(usbFloppy("sdb", "8:16", Floppy144));
  tree.addControllerFloppy("fd1", "2:1");
  tree.addControllerFloppy("fd0", "2:0");
  const auto drives = findFloppyDrives(tree.root());
  EXPECT_EQ(namesOf(drives), (std::vector<std::string>{"fd0", "fd1", "sdb", "sdc", "sdaa"}));
  EXPECT_EQ(drives[0].kind, FloppyKind::Controller);
  EXPECT_EQ(drives[0].devicePath, "/dev/fd0");
  EXPECT_EQ(drives[0].model, "");
  EXPECT_EQ(drives[0].mediumBytes, 1474560u);
}

// A card reader holding a small card is a floppy drive by its size alone:
// it never comes before a controller drive or a USB floppy drive, whatever
// the kernel named it.
TEST(FloppyDetection, DrivesFoundBySizeAloneComeLast) {
  MachineTree tree;
  BlockDeviceSpec card = cardReader("sda", "8:0");
  card.sectors = 4000;  // a 2 MB card
  tree.addBlockDevice(card);
  tree.addBlockDevice(usbFloppy("sdc", "8:32", 0));
  tree.addBlockDevice(usbFloppy("sdb", "8:16", Floppy144));
  tree.addControllerFloppy("fd0", "2:0");
  const auto drives = findFloppyDrives(tree.root());
  EXPECT_EQ(namesOf(drives), (std::vector<std::string>{"fd0", "sdb", "sdc", "sda"}));
  EXPECT_EQ(drives.back().kind, FloppyKind::Removable);
}

TEST(FloppyDetection, KernelNameOrder) {
  const char* const ordered[] = {"fd0", "fd2", "fd10", "sda", "sdb", "sdz", "sdaa", "sdab", "sdba", "sdaaa"};
  for (std::size_t i = 0; i < std::size(ordered); ++i) {
    EXPECT_FALSE(kernelNameBefore(ordered[i], ordered[i])) << ordered[i];
    for (std::size_t j = i + 1; j < std::size(ordered); ++j) {
      EXPECT_TRUE(kernelNameBefore(ordered[i], ordered[j])) << ordered[i] << " < " << ordered[j];
      EXPECT_FALSE(kernelNameBefore(ordered[j], ordered[i])) << ordered[j] << " < " << ordered[i];
    }
  }
}

TEST(FloppyDetection, TheDeviceNodesOfTheControllerDrives) {
  MachineTree tree;
  EXPECT_FALSE(deviceNodeExists(tree.root(), "fd0"));
  tree.addNode("fd0");
  EXPECT_TRUE(deviceNodeExists(tree.root(), "fd0"));
  EXPECT_FALSE(deviceNodeExists(tree.root(), "fd1"));
}

TEST(FloppyDetection, ATreeWithoutSysfsHasNoDrives) {
  TempDir dir;
  EXPECT_TRUE(findFloppyDrives(dir.path()).empty());
  EXPECT_TRUE(findFloppyDrives(dir.file("missing")).empty());
}

TEST(FloppyDetection, WhetherThisUserMayWrite) {
  MachineTree tree;
  tree.addBlockDevice(usbFloppy("sdb", "8:16", Floppy144));
  BlockDeviceSpec tabClosed = usbFloppy("sdc", "8:32", Floppy144);
  tabClosed.readOnly = true;
  tree.addBlockDevice(tabClosed);
  tree.addBlockDevice(usbFloppy("sdd", "8:48", Floppy144));
  for (const char* name : {"sdb", "sdc", "sdd"}) tree.addNode(name);
  tree.dir().setMode("dev/sdd", 0444);  // read-only, also for root

  const auto drives = findFloppyDrives(tree.root());
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].access, WriteAccess::Writable);
  EXPECT_EQ(drives[1].access, WriteAccess::WriteProtected) << "the device's ro flag";
  EXPECT_EQ(drives[2].access, WriteAccess::WriteProtected) << "an image without write bits";
}

// The node of a USB floppy drive is root:disk 0660: a user outside the group
// may not write to it. The check runs in a child that has become nobody.
TEST(FloppyDetection, AUserOutsideTheNodesGroupMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TempDir dir;
  dir.write("node", "");
  dir.setMode("node", 0660);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const gid_t none[] = {65534};
    if (::setgroups(1, none) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(writeAccessOf(dir.file("node"), false) == WriteAccess::NotWritableByYou ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 2 ? "could not become nobody" : "said writable");
  EXPECT_EQ(writeAccessOf(dir.file("node"), false), WriteAccess::Writable) << "root may";
}

}  // namespace
}  // namespace vs
