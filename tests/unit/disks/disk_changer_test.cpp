// The disk changer: where a stack drive starts (the saved image only when
// the positions go with the number stored now), what it saves, and that a
// change reaches the program's disk access and its commands.

#include "platform/disks/disk_changer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "temp_host_directory.h"

namespace vs {
namespace {

using testing::TempDirectory;

const std::string kRecord4 = std::string("\x0B\x00", 2) + "00000000004";

TEST(StoredNumberText, OnlyOneRecordIsANumber) {
  const struct {
    std::string bytes;
    std::optional<std::string> text;
  } cases[] = {
      {kRecord4, "00000000004"},
      {std::string("\x03\x00", 2) + "ABC" + std::string(8, '\0'), "ABC"},
      {std::string("\x00\x00", 2) + std::string(11, ' '), ""},
      {kRecord4.substr(0, 12), std::nullopt},                          // cut short
      {kRecord4 + "x", std::nullopt},                                  // longer
      {std::string("\x0C\x00", 2) + "00000000004", std::nullopt},      // a length beyond the record
      {std::string("\x0B\x01", 2) + "00000000004", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(storedNumberText(c.bytes), c.text) << c.bytes;
}

class MemoryChanger : public ::testing::Test {
 protected:
  void SetUp() override {
    changer.giveStack('A', {"disk10.img", "disk2.img", "disk1.img"});
    changer.storedNumber = kRecord4;
  }
  std::size_t numberIn(char drive) {
    for (const auto& d : changer.stackDrives())
      if (d.drive == drive) return d.number;
    return 99;
  }
  MemoryDiskChanger changer;
};

TEST_F(MemoryChanger, PositionsSavedWithTheStoredNumberComeBack) {
  changer.putInNext('A');
  changer.putInNext('A');
  EXPECT_EQ(changer.stackDrives(), (std::vector<StackDriveState>{{'A', 3, 3, "disk10.img"}}));
  ASSERT_TRUE(changer.savePositions("00000000004").ok());

  MemoryDiskChanger next;
  next.giveStack('A', {"disk1.img", "disk2.img", "disk10.img"});
  next.store.bytes = changer.store.bytes;
  next.storedNumber = kRecord4;
  next.loadPositions();
  EXPECT_EQ(next.stackDrives(), (std::vector<StackDriveState>{{'A', 3, 3, "disk10.img"}}));
  EXPECT_EQ(next.publishes, 1);
}

TEST_F(MemoryChanger, AnyDoubtStartsAtTheFirstImage) {
  changer.putInNext('A');
  ASSERT_TRUE(changer.savePositions("00000000004").ok());
  const std::string saved = *changer.store.bytes;
  const struct {
    const char* what;
    std::optional<std::string> positions;
    std::optional<std::string> stored;
  } cases[] = {
      {"saved with another number", saved, std::string("\x0B\x00", 2) + "00000000009"},
      {"no LASTVOL.NUM", saved, std::nullopt},
      {"LASTVOL.NUM of another length", saved, kRecord4 + "\n"},
      {"no LASTVOL.POS", std::nullopt, kRecord4},
      {"a damaged LASTVOL.POS", saved.substr(0, saved.size() - 4), kRecord4},
      {"a stranger's bytes", std::string("\x7F" "ELF\x02\x01", 6), kRecord4},
  };
  for (const auto& c : cases) {
    MemoryDiskChanger next;
    next.giveStack('A', {"disk1.img", "disk2.img", "disk10.img"});
    next.putInNext('A');  // wherever it was, the load decides
    next.store.bytes = c.positions;
    next.storedNumber = c.stored;
    next.loadPositions();
    EXPECT_EQ(next.stackDrives()[0].number, 1u) << c.what;
  }
}

// A batch saves the position after an image, then the number: stopped
// between the two, the position is one label ahead of LASTVOL.NUM, and
// the image before the saved one (which holds the stored number) goes
// back in for that number. Drive B, which no batch labels, stays put.
TEST_F(MemoryChanger, PositionsOneLabelAheadPutTheImageBeforeBackIn) {
  changer.giveStack('B', {"b1.img", "b2.img", "b3.img"});
  changer.putInNext('B');
  const struct {
    std::size_t savedA;  // 0: after the last image
    const char* saved;
    const char* stored;
    std::size_t resumedA, resumedB;
  } cases[] = {
      {2, "00000000005", "00000000004", 1, 2},
      {0, "00000000005", "00000000004", 3, 2},
      {2, "00000-32768", "00000032767", 1, 2},
      {2, "00000000006", "00000000004", 1, 1},  // two ahead: no such stop, the first images
      {3, "00000000003", "00000000004", 1, 1},  // behind: the first images
  };
  for (const auto& c : cases) {
    changer.putInPrevious('A'), changer.putInPrevious('A'), changer.putInPrevious('A');
    for (std::size_t i = 1; i < (c.savedA == 0 ? 4 : c.savedA); ++i) changer.putInNext('A');
    ASSERT_TRUE(changer.savePositions(c.saved).ok());
    MemoryDiskChanger next;
    next.giveStack('A', {"disk1.img", "disk2.img", "disk10.img"});
    next.giveStack('B', {"b1.img", "b2.img", "b3.img"});
    next.store.bytes = changer.store.bytes;
    next.storedNumber = std::string("\x0B\x00", 2) + c.stored;
    next.loadPositions();
    EXPECT_EQ(next.stackDrives()[0].number, c.resumedA) << c.saved << " " << c.stored;
    EXPECT_EQ(next.stackDrives()[1].number, c.resumedB) << c.saved << " " << c.stored;
  }
}

TEST_F(MemoryChanger, SavesNeverRaiseAndNothingWithoutAStack) {
  changer.store.refusal = {EACCES, "Permission denied"};
  const FileOutcome refused = changer.savePositions("00000000004");
  EXPECT_EQ(refused.error, EACCES);
  EXPECT_EQ(changer.lastRefusal().error, EACCES);

  MemoryDiskChanger none;
  none.store.refusal = {EACCES, "Permission denied"};
  EXPECT_TRUE(none.savePositions("00000000004").ok());
  EXPECT_EQ(none.store.saves, 0);
  EXPECT_TRUE(none.stackDrives().empty());
  none.putInNext('A');  // a drive without a stack: nothing happens
  none.loadPositions();
  EXPECT_EQ(none.publishes, 0);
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
  EXPECT_TRUE(changer.savePositions("00000000002").ok());
  EXPECT_EQ(changer.store.saves, 0);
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

TEST_F(RealChanger, ChangesReachDiskAccessAndPositionsComeBackFromTheFolder) {
  DriveMap map = settled();
  DriveMapChanger changer(map, dir.file("LASTVOL.NUM"), dir.file("LASTVOL.POS"));
  changer.putInNext('A');
  EXPECT_EQ(exportedA(), dir.file("floppies/disk2.img"));
  changer.putInNext('A');
  EXPECT_EQ(exportedA(), "no disk");
  changer.putInPrevious('A');
  dir.write("LASTVOL.NUM", kRecord4);
  ASSERT_TRUE(changer.savePositions("00000000004").ok());

  DriveMap again = settled();
  DriveMapChanger next(again, dir.file("LASTVOL.NUM"), dir.file("LASTVOL.POS"));
  next.loadPositions();
  EXPECT_EQ(exportedA(), dir.file("floppies/disk2.img"));
}

TEST_F(RealChanger, APositionFileThatIsALinkIsRefusedNotWrittenThrough) {
  dir.write("elsewhere", "keep");
  ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("LASTVOL.POS").c_str()), 0);
  DriveMap map = settled();
  DriveMapChanger changer(map, dir.file("LASTVOL.NUM"), dir.file("LASTVOL.POS"));
  EXPECT_FALSE(changer.savePositions("00000000004").ok());
  EXPECT_FALSE(changer.lastRefusal().ok());
  EXPECT_EQ(dir.read("elsewhere"), "keep");
  changer.loadPositions();  // a link is no position file: the first image
  EXPECT_EQ(exportedA(), dir.file("floppies/disk1.img"));
}

}  // namespace
}  // namespace vs
