#include "platform/disks/drive_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "failure_of.h"
#include "fat_images.h"
#include "platform/disks/disk_drives.h"

namespace vs {
namespace {

using namespace vs::testing;

// The drive variables and the machine searched are the test's own; what
// was there before is put back.
class DriveMapTest : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"VOLSTAMP_DRIVE_A", "VOLSTAMP_DRIVE_B", "VOLSTAMP_DRIVE_A_FROM",
                                           "VOLSTAMP_DRIVE_B_FROM", "VOLSTAMP_SYSTEM_ROOT"};
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("VOLSTAMP_SYSTEM_ROOT", machine_.path().c_str(), 1);  // a machine without floppy drives
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kNames[i]);
    }
  }

  TempDir dir;
  TempDir machine_;

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(DriveMapTest, CommandLineBeforeEnvironmentBeforeTheMachine) {
  ::setenv("VOLSTAMP_DRIVE_A", "/from/environment.img", 1);
  ::setenv("VOLSTAMP_DRIVE_B", "/from/environment-b.img", 1);
  DriveMap drives;
  ASSERT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{"/from/command-line.img"}, std::nullopt}, drives));
  EXPECT_EQ(drives.a.path, "/from/command-line.img");
  EXPECT_EQ(drives.a.source, DriveSource::CommandLine);
  EXPECT_EQ(drives.b.path, "/from/environment-b.img");
  EXPECT_EQ(drives.b.source, DriveSource::Environment);

  ::unsetenv("VOLSTAMP_DRIVE_A");
  ::setenv("VOLSTAMP_DRIVE_B", "", 1);
  ASSERT_FALSE(settleDrives(NamedDrives{}, drives));
  EXPECT_EQ(drives.a.path, "/dev/fd0");
  EXPECT_EQ(drives.a.source, DriveSource::Default);
  EXPECT_EQ(drives.b.path, std::nullopt) << "an empty variable: the drive stands for nothing";
  EXPECT_EQ(drives.b.source, DriveSource::Environment);
}

TEST_F(DriveMapTest, FoldersAndListsMakeStacks) {
  for (const char* name : {"disk10.img", "disk2.IMA", "disk1.img", "notes.txt"}) dir.write(name, "x");
  DriveMap drives;
  ASSERT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{dir.path()},
                                        std::vector<std::string>{dir.file("disk10.img"), dir.file("disk1.img")}},
                            drives));
  ASSERT_TRUE(drives.a.holdsStack());
  EXPECT_EQ(drives.a.stack->images.size(), 3u);
  EXPECT_EQ(drives.a.diskPath(), dir.file("disk1.img"));
  ASSERT_TRUE(drives.b.holdsStack());
  EXPECT_EQ(drives.b.diskPath(), dir.file("disk10.img")) << "a list keeps its order";

  const std::pair<NamedDrives, std::string> problems[] = {
      {NamedDrives{std::vector<std::string>{dir.file("disk1.img"), dir.file("missing.img")}, std::nullopt}, "-a"},
      {NamedDrives{std::nullopt, std::vector<std::string>{machine_.path()}}, "-b"},  // no images in it
  };
  for (const auto& [named, culprit] : problems) {
    const auto problem = settleDrives(named, drives);
    ASSERT_TRUE(problem) << culprit;
    EXPECT_EQ(problem->culprit, culprit);
  }
  ::setenv("VOLSTAMP_DRIVE_B", machine_.path().c_str(), 1);
  const auto problem = settleDrives(NamedDrives{}, drives);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->culprit, "VOLSTAMP_DRIVE_B");
}

TEST_F(DriveMapTest, AStackThatCannotBeMadeNamesItsPathEscaped) {
  // A file name puts no sequence on the terminal through a usage error.
  dir.write("disk1.img", "x");
  const std::string hostile = "x\x1B]0;owned\x07";
  ASSERT_EQ(::mkdir(dir.file(hostile + ".d").c_str(), 0755), 0);
  DriveMap drives;
  const std::pair<NamedDrives, std::string> cases[] = {
      {NamedDrives{std::vector<std::string>{dir.file("disk1.img"), dir.file(hostile + ".img")}, std::nullopt},
       dir.path() + "/x\\x1b]0;owned\\x07.img: No such file or directory"},
      {NamedDrives{std::nullopt, std::vector<std::string>{dir.file(hostile + ".d")}},
       dir.path() + "/x\\x1b]0;owned\\x07.d: no images in this folder"},
  };
  for (const auto& [named, shown] : cases) {
    const auto problem = settleDrives(named, drives);
    ASSERT_TRUE(problem) << shown;
    EXPECT_EQ(problem->why.rfind(shown, 0), 0u) << problem->why;
  }
}

TEST_F(DriveMapTest, CommandsSeeTheDrivesTheProgramExported) {
  for (const char* name : {"a.img", "b.img"}) dir.write(name, "x");
  DriveMap drives;
  ASSERT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{dir.path()}, std::vector<std::string>{""}}, drives));
  exportDrives(drives);
  EXPECT_EQ(drivePath('A'), dir.file("a.img"));
  EXPECT_EQ(drivePath('B'), std::nullopt);

  drives.a.stack->position.next();
  drives.a.stack->position.next();  // past the last image: the drive is empty
  exportDrives(drives);
  const auto empty = driveLocation('A');
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->noDisk);
  MappedDiskDrives disks;
  EXPECT_EQ(failureOf([&] { disks.listRoot('A'); }), err::DiskNotReady) << "an empty drive has no disk";
}

// Where a drive's mapping came from, for the cause of a failure: what the
// program exported, or for a command run by hand the environment and the
// machine.
TEST_F(DriveMapTest, TheOriginOfADrive) {
  for (const char* name : {"a.img", "b.img", "c.img"}) dir.write(name, "x");
  DriveMap drives;
  ASSERT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{dir.path()}, std::nullopt}, drives));
  drives.a.stack->position.next();
  exportDrives(drives);
  DriveOrigin a = exportedDriveOrigin('a');
  EXPECT_TRUE(a.fromProgram);
  EXPECT_EQ(a.source, DriveSource::CommandLine);
  EXPECT_TRUE(a.holdsStack);
  EXPECT_EQ(a.stackImage, 2u);
  EXPECT_EQ(a.stackCount, 3u);
  const DriveOrigin b = exportedDriveOrigin('B');
  EXPECT_TRUE(b.fromProgram);
  EXPECT_EQ(b.source, DriveSource::Default) << "nothing found on the test's machine";
  EXPECT_FALSE(b.holdsStack);

  drives.a.stack->position.next();
  drives.a.stack->position.next();
  exportDrives(drives);
  a = exportedDriveOrigin('A');
  EXPECT_TRUE(a.holdsStack);
  EXPECT_EQ(a.stackImage, 0u) << "run out";
  EXPECT_EQ(a.stackCount, 3u);

  // Run by hand: the environment as the user set it.
  ::unsetenv("VOLSTAMP_DRIVE_A_FROM");
  ::setenv("VOLSTAMP_DRIVE_A", dir.file("a.img").c_str(), 1);
  a = exportedDriveOrigin('A');
  EXPECT_FALSE(a.fromProgram);
  EXPECT_EQ(a.source, DriveSource::Environment);
  EXPECT_FALSE(a.holdsStack);
  EXPECT_EQ(exportedDriveOrigin('Q').fromProgram, false);
}

}  // namespace
}  // namespace vs
