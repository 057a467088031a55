/*
 * Checks the text drivesReport builds about floppy drives: the lines for drives A and B, the list
 * of drives found and the advice at the end. Tests on a MachineTree go through reportOn, which
 * finds the drives in a made-up device tree, assigns them to A and B and then writes the report,
 * so a change in any of these steps shows here. The other report tests fill in FloppyDrive or
 * ImageStack values by hand and pass them straight to drivesReport. Expected texts are literals,
 * so wording, blanks and order of lines all count.
 */
#include "platform/disks/drive_report.h"

#include <gtest/gtest.h>

#include "fat_images.h"
#include "machine_tree.h"

namespace vs {
namespace {

using namespace vs::testing;

// Vendor and model are padded with blanks to 8 and 16 characters, and the report must trim them:
// "TEAC FD-05PUB". The closing "04" sets a floppy drive apart: the card reader and the stick below
// are removable too but end in "06" and are not listed. Sizes count 512-byte sectors, so 2880 is
// 1474560 bytes, shown as 1.44 MB, and 0 means no disk.
BlockDeviceSpec usbFloppy(const std::string& name, const std::string& dev, std::uint64_t sectors,
                          const std::string& vendor = "TEAC    ", const std::string& model = "FD-05PUB        ") {
  return {name, dev, sectors, true, false, vendor, model, "08", "04"};
}

// `volstamp --drives` on the tree, with the drives the user did not map
// chosen by the rule.
std::string reportOn(const MachineTree& tree, const std::optional<DriveAssignment>& givenA = std::nullopt,
                     const std::optional<DriveAssignment>& givenB = std::nullopt) {
  // The probe has to read the disks, since the report names the FAT type and the label.
  const auto found = findFloppyDrives(tree.root(), DiskProbe::Read);
  const auto drives = assignDrives(found, deviceNodeExists(tree.root(), "fd0"), deviceNodeExists(tree.root(), "fd1"),
                                   givenA, givenB);
  // A path under /dev/ is looked up among the tree's nodes ("/dev/sdb" becomes "sdb"), so the real
  // drives of the machine running the test don't matter. Any other path is looked up as it stands.
  return drivesReport(drives, found, [&](const std::string& path) {
    return path.rfind("/dev/", 0) == 0 ? deviceNodeExists(tree.root(), path.substr(5)) : pathExists(path);
  });
}

// A macro, because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would end the helper and let the test go on.
#define REQUIRE_MKFS() \
  if (!haveTool("mkfs.fat")) GTEST_SKIP() << "mkfs.fat is not installed"

// Five devices, of which just sdb and sdc are floppy drives. An empty drive still gets a letter,
// so sdc becomes drive B although it holds no disk.
TEST(DrivesReport, TwoUsbFloppyDrivesOneMountedOneEmpty) {
  REQUIRE_MKFS();
  MachineTree tree;
  tree.addBlockDevice({"sda", "8:0", 500118192, false, false, "ATA     ", "Samsung SSD 870 ", "", ""});
  tree.addBlockDevice(usbFloppy("sdb", "8:16", 2880));
  tree.addBlockDevice(usbFloppy("sdc", "8:32", 0, "Y-E DATA", "USB-FDU         "));
  tree.addBlockDevice({"sdd", "8:48", 0, true, false, "Generic-", "SD/MMC          ", "08", "06"});
  tree.addBlockDevice({"sde", "8:64", 15633408, true, false, "SanDisk ", "Cruzer Blade    ", "08", "06"});
  // The image file itself serves as the node of sdb, so no addNode is needed for it. Its 1440 KB
  // match the 2880 sectors declared above.
  makeFatImage(tree.dir(), "dev/sdb", 1440, 12, {"-n", "00000000001"});
  tree.addNode("sdc");
  // The mount is tied to sdb by the device number 8:16. The mount table writes a blank as the
  // octal escape \040, which the report must turn back into a blank.
  tree.addMount("8:16", "/media/u/MY\\040DISK");

  EXPECT_EQ(reportOn(tree),
            "Drive A: /dev/sdb (found: USB floppy drive TEAC FD-05PUB)\n"
            "Drive B: /dev/sdc (found: USB floppy drive Y-E DATA USB-FDU)\n"
            "\n"
            "Floppy drives found:\n"
            "  /dev/sdb  TEAC FD-05PUB (USB): 1.44 MB, writable, FAT12, label 00000000001\n"
            "            mounted on /media/u/MY DISK\n"
            "  /dev/sdc  Y-E DATA USB-FDU (USB): no disk, writable\n"
            "\n"
            "/dev/sdb is mounted: unmount it first (udisksctl unmount -b /dev/sdb)\n");
}

// The lone card reader doesn't count, so both letters fall back to fd0 and fd1, and the report has
// to say that neither node exists.
TEST(DrivesReport, NoFloppyDriveFound) {
  MachineTree tree;
  tree.addBlockDevice({"sdb", "8:16", 0, true, false, "Generic-", "SD/MMC          ", "08", "06"});
  EXPECT_EQ(reportOn(tree),
            "Drive A: /dev/fd0 (default; it does not exist)\n"
            "Drive B: /dev/fd1 (default; it does not exist)\n"
            "\n"
            "No floppy drive found. Plug in a USB floppy drive, or name an image or a\n"
            "device for drive A: volstamp -a PATH, or VOLSTAMP_DRIVE_A=PATH volstamp.\n");
}

TEST(DrivesReport, TheControllerDriveAndAUsbDrive) {
  REQUIRE_MKFS();
  MachineTree tree;
  tree.addControllerFloppy("fd0", "2:0");
  // 1440 sectors of 512 bytes are 737280 bytes, the 720 KB of the report. The controller drive
  // takes letter A ahead of the USB drive.
  tree.addBlockDevice(usbFloppy("sdb", "8:16", 1440));
  makeFatImage(tree.dir(), "dev/fd0", 1440, 12);
  makeFatImage(tree.dir(), "dev/sdb", 720, 12, {"-n", "BACKUP 7"});
  EXPECT_EQ(reportOn(tree),
            "Drive A: /dev/fd0 (found: floppy controller drive)\n"
            "Drive B: /dev/sdb (found: USB floppy drive TEAC FD-05PUB)\n"
            "\n"
            "Floppy drives found:\n"
            "  /dev/fd0  floppy controller drive: 1.44 MB, writable, FAT12, no label\n"
            "  /dev/sdb  TEAC FD-05PUB (USB): 720 KB, writable, FAT12, label BACKUP 7\n");
}

TEST(DrivesReport, WhatTheDrivesStandForAndWhy) {
  MachineTree tree;
  tree.addBlockDevice(usbFloppy("sdb", "8:16", 2880));
  tree.addNode("sdb");
  // An empty file will do: the line of a mapped drive depends on whether the path exists, not on
  // what the image holds.
  tree.dir().write("disk.img", "");
  const std::string image = tree.dir().file("disk.img");
  struct Case {
    // No value leaves the letter to the rule. An assignment that holds no path is something else:
    // the user set the drive to nothing, and the report says where that was done.
    std::optional<DriveAssignment> a, b;
    std::string lineA, lineB;
  };
  const Case cases[] = {
      {DriveAssignment{std::nullopt, DriveSource::Environment},
       DriveAssignment{std::nullopt, DriveSource::CommandLine},
       "Drive A: nothing (VOLSTAMP_DRIVE_A is empty)", "Drive B: nothing (-b is empty on the command line)"},
      {DriveAssignment{image, DriveSource::CommandLine}, DriveAssignment{"/dev/sdb", DriveSource::Environment},
       "Drive A: " + image + " (-a on the command line)",
       "Drive B: /dev/sdb (VOLSTAMP_DRIVE_B; USB floppy drive TEAC FD-05PUB)"},
      {DriveAssignment{"/home/u/no.img", DriveSource::Environment}, std::nullopt,
       "Drive A: /home/u/no.img (VOLSTAMP_DRIVE_A; it does not exist)",
       "Drive B: /dev/sdb (found: USB floppy drive TEAC FD-05PUB)"},
      {DriveAssignment{"/tmp/\x1b[2Jx", DriveSource::CommandLine},
       DriveAssignment{"/dev/sdb", DriveSource::CommandLine},
       "Drive A: /tmp/\\x1b[2Jx (-a on the command line; it does not exist)",
       "Drive B: /dev/sdb (-b on the command line; USB floppy drive TEAC FD-05PUB)"},
  };
  for (const auto& c : cases) {
    const std::string report = reportOn(tree, c.a, c.b);
    // The first blank line ends the two drive lines, so the list and the advice after it are left
    // out of the comparison.
    EXPECT_EQ(report.substr(0, report.find("\n\n")), c.lineA + "\n" + c.lineB);
  }
}

// The facts of one drive, as drivesReport gives its line.
std::string lineOf(const FloppyDrive& drive) {
  const std::string report = drivesReport({}, {drive}, [](const std::string&) { return true; });
  // The 7 is the length of "found:\n", so start is the first character of the drive's own line.
  // Mount lines would follow that line's end and are cut off.
  const std::size_t start = report.find("found:\n") + 7;
  return report.substr(start, report.find('\n', start) - start);
}

TEST(DrivesReport, TheFactsOfADrive) {
  const auto drive = [](FloppyKind kind, std::string model, std::uint64_t bytes, WriteAccess access,
                        DiskContent content, std::optional<Text> label = std::nullopt) {
    FloppyDrive d;
    d.name = "sdb";
    d.devicePath = "/dev/sdb";
    d.kind = kind;
    d.model = std::move(model);
    d.mediumBytes = bytes;
    d.access = access;
    // of() replaces the whole disk value, so the label has to be set after it.
    d.disk = DiskInDrive::of(content);
    d.disk.label = std::move(label);
    return d;
  };
  using K = FloppyKind;
  using W = WriteAccess;
  using C = DiskContent;
  struct Case {
    FloppyDrive drive;
    const char* line;
  };
  // Some facts silence others: NoDisk prints "no disk" even with 1474560 bytes given, and without
  // a device node nothing is said about the content. A backslash in a label is doubled, so it
  // can't be mistaken for the start of an escape such as \x1b.
  const Case cases[] = {
      {drive(K::Usb, "", 1474560, W::NotWritableByYou, C::NotReadableByYou),
       "  /dev/sdb  USB floppy drive: 1.44 MB, not writable by you, not readable by you"},
      {drive(K::Usb, "TEAC FD-05PUB", 1474560, W::WriteProtected, C::NotFat),
       "  /dev/sdb  TEAC FD-05PUB (USB): 1.44 MB, write-protected, not a FAT disk"},
      {drive(K::Removable, "NEC UF0002", 1228800, W::Writable, C::Unreadable),
       "  /dev/sdb  NEC UF0002 (removable): 1.2 MB, writable, disk unreadable"},
      {drive(K::Removable, "", 2949120, W::Writable, C::NotRead), "  /dev/sdb  removable drive: 2.88 MB, writable"},
      {drive(K::Usb, "", 1474560, W::NoDeviceNode, C::Unreadable),
       "  /dev/sdb  USB floppy drive: 1.44 MB, no device node"},
      {drive(K::Controller, "", 1474560, W::Writable, C::NoDisk),
       "  /dev/sdb  floppy controller drive: no disk, writable"},
      // Bytes from the device and the disk are never printed raw.
      {drive(K::Usb, "\x1b]0;owned\x07", 1474560, W::Writable, C::Fat, Text("\x1b[2J\x82T\\\x7f")),
       "  /dev/sdb  \\x1b]0;owned\\x07 (USB): 1.44 MB, writable, FAT12, label \\x1b[2J\\x82T\\\\\\x7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(lineOf(c.drive), c.line);
}

TEST(DrivesReport, WhatToDoAboutADriveThatCannotBeWritten) {
  FloppyDrive drive;
  drive.name = "sdb";
  drive.devicePath = "/dev/sdb";
  drive.kind = FloppyKind::Usb;
  drive.mediumBytes = 1474560;
  drive.access = WriteAccess::NotWritableByYou;
  // The line feed in the first mount point must come out as \x0a, or one mount would look like two
  // lines of the report.
  drive.mountPoints = {"/media/u/A\nB", "/mnt"};
  const std::string report = drivesReport({}, {drive}, [](const std::string&) { return true; });
  EXPECT_NE(report.find("  /dev/sdb  USB floppy drive: 1.44 MB, not writable by you\n"
                        "            mounted on /media/u/A\\x0aB\n"
                        "            and on /mnt\n"
                        "\n"
                        "/dev/sdb is mounted: unmount it first (udisksctl unmount -b /dev/sdb)\n"
                        "You may not use /dev/sdb: see Permissions in volstamp(1)\n"),
            std::string::npos)
      << report;
}

// A stack drive's line: the folder or the list, the count, and the image
// in the drive (or that all are done); a folder's names are outside bytes.
TEST(DrivesReport, StackDrivesSayWhatIsInTheDrive) {
  // The names are given out of order and the stack sorts them by byte: 0x1b is below 'i', so
  // "d\x1bisk2.img" comes first and is the image at position 0, shown as "1 of 3".
  const ImageStack folder = ImageStack::ofFolderNames("/srv/floppies", {"disk3.img", "disk1.img", "d\x1bisk2.img"});
  const DriveAssignments drives{{"/srv/floppies/disk1.img", DriveSource::CommandLine},
                                {"/srv/floppies/disk1.img", DriveSource::Environment}};
  const std::string report = drivesReport(
      drives, {}, [](const std::string&) { return true; },
      DriveStacks{StackInDrive{&folder, StackPosition::at(3, 0)}, StackInDrive{&folder, StackPosition::emptyAfter(3)}});
  // The + 1 keeps the line feed that ends the line of drive B.
  EXPECT_EQ(report.substr(0, report.find("\n\n") + 1),
            "Drive A: stack of 3 images in /srv/floppies (-a on the command line); in the drive: d\\x1bisk2.img, 1 of 3\n"
            "Drive B: stack of 3 images in /srv/floppies (VOLSTAMP_DRIVE_B); in the drive: nothing, all 3 done\n");
}

TEST(DrivesReport, MediumSizes) {
  // Sizes are counted in units of 1024 bytes, and from 1000 of them on in MB of 1000 units:
  // 1474560 / 1024 = 1440, so 1.44 MB. Trailing zeros go, so 1024000 bytes read "1 MB".
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {0, "no disk"},           {163840, "160 KB"},   {368640, "360 KB"},   {737280, "720 KB"},
      {1228800, "1.2 MB"},      {1474560, "1.44 MB"}, {1720320, "1.68 MB"}, {2949120, "2.88 MB"},
      {1024000, "1 MB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(mediumSizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace vs
