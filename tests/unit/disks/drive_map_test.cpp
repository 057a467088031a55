/*
 * Checks how settleDrives turns the command line, the environment and the machine searched into a
 * map of drives A and B, and how exportDrives hands that map to commands through the environment.
 * settleDrives gives back a problem when it refuses and nothing when it succeeds. drivePath,
 * driveLocation and exportedDriveOrigin then read what was exported, so after a stack is moved on
 * the tests export again before they look. The fixture clears the variables before each test and
 * restores them after it.
 */
#include "platform/disks/drive_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>

#include "failure_of.h"
#include "fat_images.h"
#include "machine_tree.h"
#include "platform/disks/disk_drives.h"

namespace vs {
namespace {

using namespace vs::testing;

// The drive variables and the machine searched are the test's own; what
// was there before is put back.
class DriveMapTest : public ::testing::Test {
 protected:
  // SetUp saves in this order and TearDown restores by index. A variable that a test sets or
  // leaves behind belongs here, or its value reaches the next test.
  static constexpr const char* kNames[] = {"VOLSTAMP_DRIVE_A",      "VOLSTAMP_DRIVE_B",      "VOLSTAMP_DRIVE_A_FROM",
                                           "VOLSTAMP_DRIVE_B_FROM", "VOLSTAMP_DRIVE_A_FILE", "VOLSTAMP_DRIVE_B_FILE",
                                           "VOLSTAMP_SYSTEM_ROOT"};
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
  // An empty folder: as the system root it shows no floppy drives, and named as a drive it is a
  // folder without images.
  TempDir machine_;

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(DriveMapTest, CommandLineBeforeEnvironmentBeforeTheMachine) {
  ::setenv("VOLSTAMP_DRIVE_A", "/from/environment.img", 1);
  ::setenv("VOLSTAMP_DRIVE_B", "/from/environment-b.img", 1);
  DriveMap drives;
  // In NamedDrives nullopt means the option was not given, so B goes on to its variable. The drive
  // itself is a list, here with a single path.
  ASSERT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{"/from/command-line.img"}, std::nullopt}, drives));
  EXPECT_EQ(drives.a.path, "/from/command-line.img");
  EXPECT_EQ(drives.a.source, DriveSource::CommandLine);
  EXPECT_EQ(drives.b.path, "/from/environment-b.img");
  EXPECT_EQ(drives.b.source, DriveSource::Environment);

  ::unsetenv("VOLSTAMP_DRIVE_A");
  ::setenv("VOLSTAMP_DRIVE_B", "", 1);
  // The same map is filled a second time, so the earlier sources must be replaced. A has no
  // variable left and the machine has no drive, so it falls to the default.
  ASSERT_FALSE(settleDrives(NamedDrives{}, drives));
  EXPECT_EQ(drives.a.path, "/dev/fd0");
  EXPECT_EQ(drives.a.source, DriveSource::Default);
  EXPECT_EQ(drives.b.path, std::nullopt) << "an empty variable: the drive stands for nothing";
  EXPECT_EQ(drives.b.source, DriveSource::Environment);
}

TEST_F(DriveMapTest, FoldersAndListsMakeStacks) {
  for (const char* name : {"disk10.img", "disk2.IMA", "disk1.img", "notes.txt"}) dir.write(name, "x");
  TempDir other;
  for (const char* name : {"disk10.img", "disk1.img"}) other.write(name, "x");
  // A hard link gives one file a second name in another folder, so comparing paths would miss that
  // it is the same disk.
  ASSERT_EQ(::link(dir.file("disk2.IMA").c_str(), other.file("same.img").c_str()), 0);
  DriveMap drives;
  ASSERT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{dir.path()},
                                        std::vector<std::string>{other.file("disk10.img"), other.file("disk1.img")}},
                            drives));
  ASSERT_TRUE(drives.a.holdsStack());
  // disk1.img, disk2.IMA and disk10.img count, whatever the case of the extension; notes.txt is
  // left out.
  EXPECT_EQ(drives.a.stack->images.size(), 3u);
  EXPECT_EQ(drives.a.diskPath(), dir.file("disk1.img"));
  ASSERT_TRUE(drives.b.holdsStack());
  EXPECT_EQ(drives.b.diskPath(), other.file("disk10.img")) << "a list keeps its order";

  // The second value is the option to blame. When both drives would hold the same disk it is -b,
  // whichever side has the hard link, and whether they meet through a list, another spelling of
  // the folder or the link.
  const std::pair<NamedDrives, std::string> problems[] = {
      {NamedDrives{std::vector<std::string>{dir.file("disk1.img"), dir.file("missing.img")}, std::nullopt}, "-a"},
      {NamedDrives{std::nullopt, std::vector<std::string>{machine_.path()}}, "-b"},  // no images in it
      // One disk in both drives would get two numbers.
      {NamedDrives{std::vector<std::string>{dir.path()}, std::vector<std::string>{other.file("disk1.img"), dir.file("disk1.img")}}, "-b"},
      {NamedDrives{std::vector<std::string>{dir.path()}, std::vector<std::string>{dir.path() + "/."}}, "-b"},
      {NamedDrives{std::vector<std::string>{dir.path()}, std::vector<std::string>{other.file("same.img")}}, "-b"},
      {NamedDrives{std::vector<std::string>{other.file("same.img")}, std::vector<std::string>{dir.file("disk2.IMA")}}, "-b"},
  };
  for (const auto& [named, culprit] : problems) {
    const auto problem = settleDrives(named, drives);
    ASSERT_TRUE(problem) << culprit;
    EXPECT_EQ(problem->culprit, culprit);
  }
  ::setenv("VOLSTAMP_DRIVE_B", machine_.path().c_str(), 1);
  const auto problem = settleDrives(NamedDrives{}, drives);
  ASSERT_TRUE(problem);
  // Named through the environment, a folder without images is blamed on the variable instead of an
  // option.
  EXPECT_EQ(problem->culprit, "VOLSTAMP_DRIVE_B");
}

TEST_F(DriveMapTest, AStackThatCannotBeMadeNamesItsPathEscaped) {
  // A file name puts no sequence on the terminal through a usage error.
  dir.write("disk1.img", "x");
  // The bytes form an escape sequence that sets a terminal's title, ended by BEL. In the message
  // ESC must appear as the four characters \x1b, and BEL as \x07.
  const std::string hostile = "x\x1B]0;owned\x07";
  // This folder exists but is empty, while no file is made for the .img name, so the two cases
  // reach different messages.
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
    // rfind from position 0 tests for a prefix, so the message may go on after the expected text.
    EXPECT_EQ(problem->why.rfind(shown, 0), 0u) << problem->why;
  }
}

TEST_F(DriveMapTest, CommandsSeeTheDrivesTheProgramExported) {
  for (const char* name : {"a.img", "b.img"}) dir.write(name, "x");
  DriveMap drives;
  // An empty name on the command line makes B stand for nothing, as an empty variable does.
  ASSERT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{dir.path()}, std::vector<std::string>{""}}, drives));
  exportDrives(drives);
  EXPECT_EQ(drivePath('A'), dir.file("a.img"));
  EXPECT_EQ(drivePath('B'), std::nullopt);

  // The stack starts at a.img; the first step puts in b.img, and the second leaves it behind.
  drives.a.stack->position.next();
  drives.a.stack->position.next();  // past the last image: the drive is empty
  exportDrives(drives);
  const auto empty = driveLocation('A');
  // A stack that has run out still has a location, marked noDisk, and listing it gives
  // DiskNotReady. That differs from a drive standing for nothing, which has no path at all.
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
  // Images count from 1: one step from a.img puts in b.img, number 2 of 3. Two more steps go past
  // c.img, and 0 then marks the empty drive while the count stays 3.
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
  // With VOLSTAMP_DRIVE_A_FROM gone the mapping counts as the user's own, and its path is a single
  // image, so there is no stack.
  EXPECT_FALSE(a.fromProgram);
  EXPECT_EQ(a.source, DriveSource::Environment);
  EXPECT_FALSE(a.holdsStack);
  // A letter that is neither A nor B gets an answer too, one that does not claim to come from the
  // program.
  EXPECT_EQ(exportedDriveOrigin('Q').fromProgram, false);
}

// Every way of naming drives A and B, on machines with none, one and two
// floppy drives: the commands the program starts see the drives it settled,
// and a command run by hand with the same variables settles the same ones.
TEST_F(DriveMapTest, TheProgramAndItsCommandsSettleTheSameDrives) {
  dir.write("a.img", "x");
  dir.write("b.img", "x");
  MachineTree none, one, two;
  // The drives differ in name and device number alone, so nothing else can tell sdb from sdc.
  const auto usbFloppy = [](const char* name, const char* dev) {
    return BlockDeviceSpec{name, dev, 2880, true, false, "TEAC    ", "FD-05PUB        ", "08", "04"};
  };
  one.addBlockDevice(usbFloppy("sdb", "8:16"));
  two.addBlockDevice(usbFloppy("sdb", "8:16"));
  two.addBlockDevice(usbFloppy("sdc", "8:32"));
  // How a drive is named: not at all, by the option or by the variable,
  // with a found device (the second one: the fault of old) or an image.
  struct Naming {
    const char* what;
    char how;  // '-' not named, 'o' option, 'v' variable
    std::string path;
  };
  // Six ways for each of two drives on three machines make 108 rounds. Some pairs give both drives
  // one path, such as the option and the variable for /dev/sdc.
  const std::vector<Naming> namings = {
      {"unnamed", '-', ""},          {"option image", 'o', dir.file("a.img")}, {"variable image", 'v', dir.file("b.img")},
      {"option /dev/sdc", 'o', "/dev/sdc"}, {"variable /dev/sdc", 'v', "/dev/sdc"}, {"variable /dev/sdb", 'v', "/dev/sdb"},
  };
  for (const MachineTree* machine : {&none, &one, &two}) {
    ::setenv("VOLSTAMP_SYSTEM_ROOT", machine->root().c_str(), 1);
    for (const Naming& a : namings) {
      for (const Naming& b : namings) {
        const std::string what = std::string("A ") + a.what + ", B " + b.what + ", " +
                                 (machine == &none ? "no" : machine == &one ? "one" : "two") + " drives found";
        // An earlier round may have left its exported drives set, and they would pass for the
        // user's. The system root stays, since it chooses the machine.
        for (const char* name : kNames)
          if (std::string(name) != "VOLSTAMP_SYSTEM_ROOT") ::unsetenv(name);
        NamedDrives named;
        if (a.how == 'o') named.a = std::vector<std::string>{a.path};
        if (b.how == 'o') named.b = std::vector<std::string>{b.path};
        if (a.how == 'v') ::setenv("VOLSTAMP_DRIVE_A", a.path.c_str(), 1);
        if (b.how == 'v') ::setenv("VOLSTAMP_DRIVE_B", b.path.c_str(), 1);
        DriveMap drives;
        // A refusal is accepted where both drives were given the same path; for two different
        // paths it fails the test. Either way there is no map to compare, so the round ends here.
        if (const auto problem = settleDrives(named, drives)) {
          EXPECT_TRUE(a.path == b.path) << what << ": " << problem->why;
          continue;
        }
        ASSERT_TRUE(drives.a.path) << what;
        // This also covers a drive filled in by the rule: with sdb and sdc found and B named
        // /dev/sdb, an unnamed A must not get sdb as well.
        EXPECT_NE(drives.a.path, drives.b.path) << what << ": drive B is drive A's disk";
        exportDrives(drives);
        EXPECT_EQ(drivePath('A'), drives.a.path) << what << ", from the program";
        EXPECT_EQ(drivePath('B'), drives.b.path) << what << ", from the program";
        if (a.how == 'o' || b.how == 'o') continue;  // a command run by hand has no options
        ::unsetenv("VOLSTAMP_DRIVE_A_FROM");
        ::unsetenv("VOLSTAMP_DRIVE_B_FROM");
        // Sets the variables as the user had them before the export. An unnamed drive must be
        // unset rather than empty, since empty would make it stand for nothing instead of letting
        // the rule fill it.
        for (const Naming* n : {&a, &b}) {
          const char* variable = n == &a ? "VOLSTAMP_DRIVE_A" : "VOLSTAMP_DRIVE_B";
          if (n->how == 'v') ::setenv(variable, n->path.c_str(), 1);
          else ::unsetenv(variable);
        }
        EXPECT_EQ(drivePath('A'), drives.a.path) << what << ", by hand";
        EXPECT_EQ(drivePath('B'), drives.b.path) << what << ", by hand";
      }
    }
  }
}

}  // namespace
}  // namespace vs
