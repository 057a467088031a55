// The disk changer: where a stack drive starts (its first image the record
// does not show labeled), and that a change reaches the program's disk
// access and its commands.

#include "platform/disks/disk_changer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

#include "fat_images.h"
#include "temp_host_directory.h"

namespace vs {
namespace {

using testing::TempDirectory;

// A record that holds one ok write per (serial, label) given.
MemoryRecordReader recordOf(const std::vector<std::pair<std::uint32_t, Text>>& written) {
  MemoryRecordReader record;
  for (const auto& [serial, label] : written) {
    LabelWrite w;
    w.when = 1798113780;
    w.serial = serial;
    w.labelWritten = label;
    record.writes.push_back(w);
  }
  return record;
}

class MemoryChanger : public ::testing::Test {
 protected:
  void SetUp() override { changer.giveStack('A', {"disk10.img", "disk2.img", "disk1.img"}); }
  std::size_t numberIn(char drive) {
    for (const auto& d : changer.stackDrives())
      if (d.drive == drive) return d.number;
    return 99;
  }
  MemoryDiskChanger changer;
};

// Where a stack starts: its first image, in order, that the record does not
// show labeled with what it carries now. Which images carry what is all
// that counts: the folder's name, the images' names and what was saved
// before count for nothing.
TEST_F(MemoryChanger, StartsAtTheFirstImageNotAlreadyLabeled) {
  const auto labeled = [](std::uint32_t serial, Text label) { return DiskMarks{serial, std::move(label)}; };
  const struct {
    const char* what;
    std::map<std::string, DiskMarks> marks;  // the rest are blank
    bool recordOff;
    std::size_t start;  // 1-based; 0: empty after the last
    int read;           // images read to find it
  } cases[] = {
      {"none labeled", {}, false, 1, 1},
      {"the first two", {{"disk1.img", labeled(1, "00000000001")}, {"disk2.img", labeled(2, "00000000002")}}, false, 3, 3},
      {"all three",
       {{"disk1.img", labeled(1, "00000000001")}, {"disk2.img", labeled(2, "00000000002")},
        {"disk10.img", labeled(3, "00000000003")}},
       false, 0, 3},
      {"a gap: the second failed", {{"disk1.img", labeled(1, "00000000001")}, {"disk10.img", labeled(3, "00000000003")}},
       false, 2, 2},
      {"labeled by someone else: not the record's label", {{"disk1.img", labeled(1, "MYDISK")}}, false, 1, 1},
      {"another disk's serial", {{"disk1.img", labeled(2, "00000000001")}}, false, 1, 1},
      {"a copy: the serial's label before its last", {{"disk1.img", labeled(9, "00000000004")}}, false, 2, 2},
      {"no serial", {{"disk1.img", DiskMarks{std::nullopt, "00000000001"}}}, false, 1, 1},
      {"the record off", {{"disk1.img", labeled(1, "00000000001")}}, true, 1, 0},
  };
  for (const auto& c : cases) {
    MemoryDiskChanger next;
    next.giveStack('A', {"disk1.img", "disk2.img", "disk10.img"});
    next.putInNext('A');  // wherever it was, the start decides
    next.marks = c.marks;
    MemoryRecordReader record = recordOf({{1, "00000000001"}, {2, "00000000002"}, {3, "00000000003"},
                                          {9, "00000000004"}, {9, "00000000005"}});
    record.off = c.recordOff;
    const int publishedBefore = next.publishes;
    next.startAtFirstUnlabeled(record.read());
    EXPECT_EQ(next.stackDrives()[0].number, c.start) << c.what;
    EXPECT_EQ(next.imagesRead, c.read) << c.what;
    EXPECT_EQ(next.publishes, publishedBefore + 1) << c.what;
  }
}

TEST_F(MemoryChanger, EachStackDriveStartsOnItsOwnAndNothingWithoutAStack) {
  changer.giveStack('B', {"b1.img", "b2.img", "b3.img"});
  changer.marks = {{"b1.img", {5, "00000000005"}}, {"b2.img", {6, "00000000006"}}};
  changer.startAtFirstUnlabeled(recordOf({{5, "00000000005"}, {6, "00000000006"}}).read());
  EXPECT_EQ(numberIn('A'), 1u);
  EXPECT_EQ(numberIn('B'), 3u);

  MemoryDiskChanger none;
  none.startAtFirstUnlabeled(recordOf({}).read());
  none.putInNext('A');  // a drive without a stack: nothing happens
  EXPECT_TRUE(none.stackDrives().empty());
  EXPECT_EQ(none.publishes, 0);
  EXPECT_EQ(none.imagesRead, 0);
}

TEST_F(MemoryChanger, ObserverHearsEveryChangeAndNoMoveIsNoChange) {
  std::vector<std::size_t> heard;
  changer.observe([&](const std::vector<StackDriveState>& drives) { heard.push_back(drives[0].number); });
  changer.putInPrevious('A');  // at the first: stays, nothing to tell
  changer.putInNext('A');
  changer.putInNext('A');
  changer.putInNext('A');  // past the last: empty
  changer.putInNext('A');  // empty stays empty
  changer.putInPrevious('A');
  changer.putInNext('B');  // no stack there
  EXPECT_EQ(heard, (std::vector<std::size_t>{1, 2, 3, 0, 3}));
  EXPECT_EQ(changer.publishes, 4);
  EXPECT_EQ(numberIn('A'), 3u);
}

TEST(OneImageStack, BehavesAsThatImageAlone) {
  MemoryDiskChanger changer;
  changer.giveStack('A', {"only.img"});
  changer.putInNext('A');
  EXPECT_FALSE(changer.holdsStack('A'));
  EXPECT_TRUE(changer.stackDrives().empty());  // no title, no status line
  changer.startAtFirstUnlabeled(recordOf({}).read());
  EXPECT_EQ(changer.publishes, 0);
}

// The real changer in a real folder: what the environment says for drive A
// follows every change, so LABEL.COM and VOL see the image in the drive.
class RealChanger : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"VOLSTAMP_DRIVE_A", "VOLSTAMP_DRIVE_A_FROM", "VOLSTAMP_DRIVE_B", "VOLSTAMP_DRIVE_B_FROM"}) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
    ::setenv("VOLSTAMP_SYSTEM_ROOT", machine_.path().c_str(), 1);
    ::mkdir(dir.file("floppies").c_str(), 0755);
    for (const char* name : {"disk1.img", "disk2.img"}) dir.write(std::string("floppies/") + name, "x");
  }
  void TearDown() override {
    ::unsetenv("VOLSTAMP_SYSTEM_ROOT");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  DriveMap settled() {
    DriveMap map;
    EXPECT_FALSE(settleDrives(NamedDrives{std::vector<std::string>{dir.file("floppies")}, std::vector<std::string>{""}}, map));
    return map;
  }
  std::string exportedA() {
    const auto location = exportedDriveLocation('A');
    if (!location) return "none";
    return location->noDisk ? "no disk" : location->path;
  }

  TempDirectory dir;
  TempDirectory machine_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(RealChanger, ChangesReachDiskAccessAndTheStartReadsTheImagesThemselves) {
  DriveMap map = settled();
  DriveMapChanger changer(map);
  changer.putInNext('A');
  EXPECT_EQ(exportedA(), dir.file("floppies/disk2.img"));
  changer.putInNext('A');
  EXPECT_EQ(exportedA(), "no disk");
  changer.putInPrevious('A');

  // disk1.img labeled by a run the record shows; disk2.img is no FAT
  // image at all, which a start cannot pass by.
  if (const std::string tool = testing::missingTool({"mkfs.fat", "mlabel"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed";
  ::unlink(dir.file("floppies/disk1.img").c_str());
  const std::string image = testing::makeFatImage(dir, "floppies/disk1.img", 160, 12, {"-i", "0000ABCD"});
  testing::mtoolsWriteLabel(image, "00000000001");
  DriveMap again = settled();
  DriveMapChanger next(again);
  next.startAtFirstUnlabeled(recordOf({{0xABCD, "00000000001"}}).read());
  EXPECT_EQ(exportedA(), dir.file("floppies/disk2.img"));
  next.startAtFirstUnlabeled(recordOf({{0xABCD, "00000000002"}}).read());
  EXPECT_EQ(exportedA(), dir.file("floppies/disk1.img"));
}

// An image put in another's place after the folder was scanned is not the
// disk the scan found: what it carries cannot pass the drive by it.
TEST_F(RealChanger, AnImageReplacedSinceTheScanIsNotPassedBy) {
  if (const std::string tool = testing::missingTool({"mkfs.fat", "mlabel"}); !tool.empty())
    GTEST_SKIP() << tool << " is not installed";
  DriveMap map = settled();
  DriveMapChanger changer(map);
  const std::string image = testing::makeFatImage(dir, "labeled.img", 160, 12, {"-i", "0000ABCD"});
  testing::mtoolsWriteLabel(image, "00000000001");
  ASSERT_EQ(::rename(image.c_str(), dir.file("floppies/disk1.img").c_str()), 0);
  changer.startAtFirstUnlabeled(recordOf({{0xABCD, "00000000001"}}).read());
  EXPECT_EQ(exportedA(), dir.file("floppies/disk1.img"));
}

}  // namespace
}  // namespace vs
