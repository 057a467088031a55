/*
 * Checks how drive letters A and B become devices or image files through two environment
 * variables, and which failure number each way of going wrong gives. A test maps a letter with the
 * fixture's map(), calls the drive functions by that letter, and in places compares the result
 * with what mtools and fsck see in the same image. failureOf runs a call and yields its failure
 * number, 0 when it succeeds. The environment belongs to the whole process, so the fixture saves
 * and restores it around each mapping test.
 */
#include "platform/disks/disk_drives.h"

#include <gtest/gtest.h>

#include "failure_of.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "fat_images.h"
#include "platform/failure.h"

namespace vs {
namespace {

using namespace vs::testing;


// Sets the drive variables for one test and puts back what was there.
class DiskDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"VOLSTAMP_DRIVE_A", "VOLSTAMP_DRIVE_B"}) {
      const char* value = std::getenv(name);
      // Unset is kept as nullopt, apart from an empty string, so that TearDown can tell which to
      // restore. TearDown finds the values by index, so both name lists must keep the same order.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    const char* names[] = {"VOLSTAMP_DRIVE_A", "VOLSTAMP_DRIVE_B"};
    for (std::size_t i = 0; i < 2; ++i) {
      if (saved_[i]) ::setenv(names[i], saved_[i]->c_str(), 1);
      else ::unsetenv(names[i]);
    }
  }
  // A null value unsets the variable, so drive A falls back to its default device, while "" sets
  // it to empty, which leaves the drive standing for nothing.
  static void map(char drive, const char* value) {
    const std::string name = std::string("VOLSTAMP_DRIVE_") + drive;
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }

  MappedDiskDrives drives;
  TempDir dir;

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(DiskDrivesTest, MappingOfTheTwoLetters) {
  map('A', nullptr);
  map('B', "");
  EXPECT_EQ(drivePath('A'), "/dev/fd0");
  EXPECT_EQ(drivePath('b'), std::nullopt);
  EXPECT_EQ(drivePath('C'), std::nullopt);
  map('B', "/images/b.img");
  EXPECT_EQ(drivePath('b'), "/images/b.img");
  EXPECT_TRUE(drives.isDiskDrive('a'));
  EXPECT_TRUE(drives.isDiskDrive('B'));
  EXPECT_FALSE(drives.isDiskDrive('C'));
}

TEST_F(DiskDrivesTest, FailureNumbersOfTheMapping) {
  const std::string missing = dir.file("missing.img");
  map('B', "");
  EXPECT_EQ(failureOf([&] { drives.listRoot('B'); }), err::DeviceUnavailable) << "stands for nothing";
  EXPECT_EQ(failureOf([&] { drives.listRoot('C'); }), err::DeviceUnavailable) << "no disk drive";
  map('A', missing.c_str());
  EXPECT_EQ(failureOf([&] { drives.listRoot('A'); }), err::DiskNotReady) << "named image missing";
  EXPECT_EQ(failureOf([&] { writeVolumeLabel('A', "X"); }), err::DiskNotReady);
  map('A', dir.path().c_str());
  EXPECT_EQ(failureOf([&] { drives.listRoot('A'); }), err::DeviceUnavailable) << "a directory is no disk";
  struct stat info {};
  // The fallback to /dev/fd0 gives this number where the node is absent, so a machine that has the
  // node skips the check.
  if (::stat("/dev/fd0", &info) != 0) {
    map('A', nullptr);
    EXPECT_EQ(failureOf([&] { drives.listRoot('A'); }), err::DeviceUnavailable) << "no floppy device here";
  }
}

TEST_F(DiskDrivesTest, ReadsAndWritesTheMappedImage) {
  if (auto tool = missingTool({"mcopy", "mlabel", "minfo", "fsck.fat"}); !tool.empty()) GTEST_SKIP() << tool;
  const std::string image = makeFloppyImage(dir, "b.img");
  putFile(image, "README");
  map('B', image.c_str());
  const DirectoryListing listing = drives.listRoot('b');
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].base, "README");
  EXPECT_EQ(listing.bytesPerSector, 512u);
  EXPECT_EQ(listing.sectorsPerCluster, 1u);
  // A 1.44 MB floppy has 2880 sectors; less 1 boot, 18 FAT and 14 root directory sectors, 2847
  // clusters of one sector remain, and README takes one.
  EXPECT_EQ(listing.freeClusters, 2846u);

  VolumeIdentity before = readVolumeIdentity('B');
  EXPECT_EQ(before.label, std::nullopt);
  EXPECT_EQ(before.serial, mtoolsSerial(image));

  // Eleven digits fill the FAT label field exactly, so there is no padding to trim.
  writeVolumeLabel('B', "00000000042");
  EXPECT_EQ(readVolumeIdentity('B').label->trimmed, "00000000042");
  EXPECT_EQ(mtoolsLabel(image), "00000000042");
  EXPECT_EQ(fsckStatus(image), 0);
}

TEST_F(DiskDrivesTest, WriteProtectedImageRefusesWritesOnly) {
  const std::string image = makeFloppyImage(dir, "a.img");
  ASSERT_EQ(::chmod(image.c_str(), 0444), 0);
  map('A', image.c_str());
  const auto before = readImageBytes(image, 0, 1440 * 1024);
  EXPECT_EQ(failureOf([&] { writeVolumeLabel('A', "X"); }), err::PermissionDenied);
  EXPECT_EQ(failureOf([&] { readVolumeIdentity('A'); }), 0);
  EXPECT_EQ(readImageBytes(image, 0, 1440 * 1024), before);
}

TEST_F(DiskDrivesTest, UnformattedDiskIsAMediaError) {
  const std::string image = dir.file("blank.img");
  // truncate needs an existing file, so the empty patch comes first. Growing the file to 1,474,560
  // bytes fills it with zeros: the size is a floppy's, but there is no boot sector.
  patchImage(image, 0, {});
  ASSERT_EQ(::truncate(image.c_str(), 1440 * 1024), 0);
  map('A', image.c_str());
  EXPECT_EQ(failureOf([&] { drives.listRoot('A'); }), err::DiskMediaError);
  EXPECT_EQ(failureOf([&] { writeVolumeLabel('A', "X"); }), err::DiskMediaError);
}

TEST(BlockDevice, ReadsPastTheEndAreIoErrors) {
  TempDir dir;
  const std::string image = dir.file("small.img");
  patchImage(image, 0, std::vector<unsigned char>(1000, 1));
  auto device = openBlockDevice({image, false}, DeviceAccess::ReadOnly);
  EXPECT_EQ(device->size(), 1000u);
  unsigned char buffer[100];
  // 950 + 100 = 1050 passes the end at 1000 and fails, while 900 + 100 ends exactly on it and
  // succeeds.
  EXPECT_EQ(failureOf([&] { device->read(950, buffer, 100); }), err::DeviceIoError);
  EXPECT_EQ(failureOf([&] { device->read(900, buffer, 100); }), 0);
  EXPECT_EQ(failureOf([&] { device->write(0, buffer, 1); }), err::PermissionDenied) << "opened for reading";

  MemoryBlockDevice memory(std::vector<std::uint8_t>(10, 0), /*writeProtected=*/true);
  EXPECT_EQ(failureOf([&] { memory.read(5, buffer, 6); }), err::DeviceIoError);
  EXPECT_EQ(failureOf([&] { memory.write(0, buffer, 1); }), err::PermissionDenied);
}

}  // namespace
}  // namespace vs
