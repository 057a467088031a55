// What a batch reads of a stack's images before it labels them: only the
// files the folder's scan found.

#include "batch/batch_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "fat_images.h"
#include "temp_host_directory.h"

namespace vs {
namespace {

using testing::TempDirectory;

TEST(BatchDrive, AnImageReplacedSinceTheScanGivesNoMarks) {
  if (const std::string tool = testing::missingTool({"mkfs.fat", "mlabel"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed";
  TempDirectory dir, machine;
  ::setenv("VOLSTAMP_SYSTEM_ROOT", machine.path().c_str(), 1);
  ::unsetenv("VOLSTAMP_DRIVE_A");
  ::mkdir(dir.file("floppies").c_str(), 0755);
  testing::makeFatImage(dir, "floppies/disk1.img", 160, 12, {"-i", "00001234"});
  testing::makeFatImage(dir, "floppies/disk2.img", 160, 12, {"-i", "00005678"});
  DriveMap map;
  ASSERT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{dir.file("floppies")}, std::vector<std::string>{""}}, map));
  BatchDrive drive;
  ASSERT_FALSE(BatchDrive::of(map.a, drive));
  ASSERT_TRUE(drive.marks(0));
  EXPECT_EQ(drive.marks(0)->serial, 0x1234u);

  // A labeled image put in disk1's place after the scan is not disk1.
  const std::string other = testing::makeFatImage(dir, "labeled.img", 160, 12, {"-i", "0000ABCD"});
  testing::mtoolsWriteLabel(other, "00000000001");
  ASSERT_EQ(std::rename(other.c_str(), dir.file("floppies/disk1.img").c_str()), 0);
  EXPECT_FALSE(drive.marks(0));
  EXPECT_TRUE(drive.marks(1));
  ::unsetenv("VOLSTAMP_SYSTEM_ROOT");
}

}  // namespace
}  // namespace vs
