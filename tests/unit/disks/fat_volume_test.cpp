/*
 * Tests FatVolume on real FAT images made by mkfs.fat or by the project's own floppy formatter,
 * and checkVolumeLabel on its own. What FatVolume reads and writes is compared with mtools,
 * fatlabel, blkid and fsck.fat, so an error it makes both in reading and in writing can't cancel
 * itself out. The usual path is to make an image in a TempDir, fill it with the tools, open it as
 * a block device and put a FatVolume on it. Later tests damage the metadata and expect a failure
 * number instead of a stray access or an endless loop.
 */
#include "platform/disks/fat_volume.h"

#include <gtest/gtest.h>

#include "failure_of.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "fat_images.h"
#include "platform/failure.h"

namespace vs {
namespace {

using namespace vs::testing;

struct ImageKind {
  std::string name;
  int kilobytes;
  int fatBits;  // for mkfs.fat; 0 with mkfloppy
  bool mkfloppy;
  FatType type;
  // Extra arguments for mkfs.fat. makeImage doesn't pass them on when mkfloppy is set.
  std::vector<std::string> options = {};
};

const std::vector<ImageKind>& imageKinds() {
  // The FAT32 image is 34000 KB because its 68000 sectors leave room for more than 65525
  // one-sector clusters. With fewer, mtools would take it for FAT16 and be no use as a referee.
  static const std::vector<ImageKind> kinds{
      {"mkfs-360.img", 360, 12, false, FatType::Fat12},
      {"mkfs-720.img", 720, 12, false, FatType::Fat12},
      {"mkfs-1200.img", 1200, 12, false, FatType::Fat12},
      {"mkfs-1440.img", 1440, 12, false, FatType::Fat12},
      {"mkfs-2880.img", 2880, 12, false, FatType::Fat12},
      {"mkfs-fat16.img", 16384, 16, false, FatType::Fat16},
      {"mkfs-fat32.img", 34000, 32, false, FatType::Fat32},
      {"mkfloppy-360.img", 360, 0, true, FatType::Fat12},
      {"mkfloppy-720.img", 720, 0, true, FatType::Fat12},
      {"mkfloppy-1200.img", 1200, 0, true, FatType::Fat12},
      {"mkfloppy-1440.img", 1440, 0, true, FatType::Fat12},
      {"mkfloppy-2880.img", 2880, 0, true, FatType::Fat12},
  };
  return kinds;
}

std::string makeImage(const TempDir& dir, const ImageKind& kind) {
  return kind.mkfloppy ? makeFloppyImage(dir, kind.name, kind.kilobytes)
                       : makeFatImage(dir, kind.name, kind.kilobytes, kind.fatBits, kind.options);
}


// The tool names go into a braced list, and the first one missing is named in the skip message. It
// must stand directly in a test body, because GTEST_SKIP returns from the function around it.
#define REQUIRE_TOOLS(...)                                                      \
  if (auto missing = missingTool({__VA_ARGS__}); !missing.empty()) GTEST_SKIP() \
      << missing << " is not installed"

TEST(FatVolume, ReadsWhatTheRefereesRead) {
  REQUIRE_TOOLS("mkfs.fat", "mcopy", "mmd", "mdir", "mlabel", "minfo", "fsck.fat");
  TempDir dir;
  for (const ImageKind& kind : imageKinds()) {
    SCOPED_TRACE(kind.name);
    const std::string image = makeImage(dir, kind);
    std::string report;
    EXPECT_EQ(fsckStatus(image, &report), 0) << report;
    putFile(image, "README", "read me");
    putFile(image, "AUTOEXEC.BAT", "@echo off");
    makeDirectory(image, "UTIL");
    // Opened after the tools have put their files on the image, so the volume starts from the
    // finished root directory.
    auto device = openBlockDevice({image, false}, DeviceAccess::ReadOnly);
    FatVolume volume(*device);
    EXPECT_EQ(volume.type(), kind.type);

    const auto entries = volume.rootEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].base, "README");
    EXPECT_EQ(entries[0].extension, "");
    EXPECT_EQ(entries[1].base, "AUTOEXEC");
    EXPECT_EQ(entries[1].extension, "BAT");
    EXPECT_EQ(entries[2].base, "UTIL");
    // 0x10 is the directory attribute: UTIL is listed alongside the files.
    EXPECT_EQ(entries[2].attributes, 0x10);

    const auto& g = volume.geometry();
    // Free space is compared in bytes, because mdir reports bytes while FatVolume counts clusters.
    // The cast makes the whole product a wide one.
    EXPECT_EQ(static_cast<long long>(g.bytesPerSector) * g.sectorsPerCluster * volume.freeClusters(),
              mdirFreeBytes(image));
    EXPECT_EQ(volume.serialNumber(), mtoolsSerial(image));
    EXPECT_EQ(volume.label(), std::nullopt);
    EXPECT_EQ(mtoolsLabel(image), std::nullopt);

    // mlabel changes the image while the volume is open and has already answered that there is no
    // label. The next label() must therefore look at the disk again rather than repeat that
    // answer.
    mtoolsWriteLabel(image, "DISK 7");
    const auto label = volume.label();
    ASSERT_TRUE(label.has_value());
    // On disk a label fills 11 bytes, so "DISK 7" carries five blanks in raw and none in trimmed.
    EXPECT_EQ(label->raw, "DISK 7     ");
    EXPECT_EQ(label->trimmed, "DISK 7");
    EXPECT_EQ(volume.rootEntries().size(), 3u) << "the label is no listed entry";
  }
}

TEST(FatVolume, ListingLeavesOutHiddenSystemDeletedAndLongNames) {
  REQUIRE_TOOLS("mkfs.fat", "mcopy", "mattrib", "mdel");
  TempDir dir;
  const std::string image = makeFatImage(dir, "a.img", 1440, 12);
  putFile(image, "SHOWN.TXT");
  putFile(image, "HIDDEN.TXT");
  putFile(image, "SYSTEM.TXT");
  putFile(image, "GONE.TXT");
  putFile(image, "Long file name.txt");  // a long-name entry and its short alias
  putFile(image, "RO.TXT");
  ASSERT_EQ(runTool({"mattrib", "-i", image, "+h", "::HIDDEN.TXT"}).status, 0);
  ASSERT_EQ(runTool({"mattrib", "-i", image, "+s", "::SYSTEM.TXT"}).status, 0);
  // Read-only is the attribute that must not hide a file, so RO.TXT stays in the expected list.
  ASSERT_EQ(runTool({"mattrib", "-i", image, "+r", "::RO.TXT"}).status, 0);
  ASSERT_EQ(runTool({"mdel", "-i", image, "::GONE.TXT"}).status, 0);
  auto device = openBlockDevice({image, false}, DeviceAccess::ReadOnly);
  FatVolume volume(*device);
  std::vector<std::string> names;
  for (const auto& e : volume.rootEntries()) names.push_back(e.base + "." + e.extension);
  // The order is that of the directory slots, not of the alphabet. The long name shows up once,
  // under its short alias.
  EXPECT_EQ(names, (std::vector<std::string>{"SHOWN.TXT", "LONGFI~1.TXT", "RO.TXT"}));
}

TEST(FatVolume, WrittenLabelIsReadByEveryReferee) {
  REQUIRE_TOOLS("mkfs.fat", "mcopy", "mlabel", "fatlabel", "blkid", "fsck.fat");
  TempDir dir;
  for (const ImageKind& kind : imageKinds()) {
    // Leaves four kinds: the 1440 KB floppy of each maker, FAT16 and FAT32.
    if (kind.kilobytes != 1440 && kind.type == FatType::Fat12) continue;  // one floppy of each maker is enough here
    SCOPED_TRACE(kind.name);
    const std::string image = makeImage(dir, kind);
    putFile(image, "README");
    {
      // The inner block closes the device before the other tools open the image.
      auto device = openBlockDevice({image, false}, DeviceAccess::ReadWrite);
      FatVolume(*device).writeLabel("00000000001", std::time(nullptr));
    }
    EXPECT_EQ(mtoolsLabel(image), "00000000001");
    EXPECT_EQ(fatlabelLabel(image), "00000000001");
    EXPECT_EQ(blkidValue(image, "LABEL"), "00000000001");
    // blkid takes LABEL_FATBOOT from the boot sector and LABEL from the root directory. A label is
    // stored in both places, and a write that updates just one leaves them at odds.
    EXPECT_EQ(blkidValue(image, "LABEL_FATBOOT"), "00000000001");
    std::string report;
    EXPECT_EQ(fsckStatus(image, &report), 0) << report;

    // A second label replaces the first: one label entry, padded with blanks.
    {
      auto device = openBlockDevice({image, false}, DeviceAccess::ReadWrite);
      FatVolume volume(*device);
      volume.writeLabel("next", std::time(nullptr));
      // Lower case is stored as capitals, and the blanks overwrite what was left of the longer
      // first label.
      EXPECT_EQ(volume.label()->raw, "NEXT       ");
      EXPECT_EQ(volume.rootEntries().size(), 1u);
    }
    EXPECT_EQ(mtoolsLabel(image), "NEXT");
    EXPECT_EQ(blkidValue(image, "LABEL_FATBOOT"), "NEXT");
    EXPECT_EQ(fsckStatus(image, &report), 0) << report;
  }
}

TEST(FatVolume, LabelReusesADeletedEntryBeforeTheEnd) {
  REQUIRE_TOOLS("mkfs.fat", "mcopy", "mdel", "fsck.fat");
  TempDir dir;
  const std::string image = makeFatImage(dir, "a.img", 1440, 12);
  putFile(image, "ONE");
  putFile(image, "TWO");
  // Deleting ONE leaves a free slot 0 in front of TWO in slot 1. The label must go into slot 0 and
  // not be added behind TWO.
  ASSERT_EQ(runTool({"mdel", "-i", image, "::ONE"}).status, 0);
  auto device = openBlockDevice({image, false}, DeviceAccess::ReadWrite);
  FatVolume volume(*device);
  volume.writeLabel("L", std::time(nullptr));
  const std::uint64_t rootOffset = static_cast<std::uint64_t>(volume.geometry().firstRootSector) * 512;
  std::uint8_t first[32];
  device->read(rootOffset, first, sizeof first);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 11), "L          ");
  // 0x08 is the attribute that marks an entry as the volume label.
  EXPECT_EQ(first[11], 0x08);
  std::string report;
  EXPECT_EQ(fsckStatus(image, &report), 0) << report;
}

// Fills the root directory with short-named files (no long-name entries).
void fillRoot(const std::string& image, int count, const TempDir& dir) {
  std::vector<std::string> argv{"mcopy", "-i", image};
  for (int i = 0; i < count; ++i) {
    const std::string source = dir.file("F" + std::to_string(i));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // mcopy reads it.
    std::ofstream(source) << i;
    argv.push_back(source);
  }
  argv.push_back("::");
  // A failed ASSERT returns from fillRoot alone: the test is marked as failed, but its body goes
  // on.
  ASSERT_EQ(runTool(argv).status, 0);
}

TEST(FatVolume, FullFat32RootGrowsByOneCluster) {
  REQUIRE_TOOLS("mkfs.fat", "mcopy", "mlabel", "mdir", "fsck.fat");
  TempDir dir;
  const std::string image = makeFatImage(dir, "fat32.img", 34000, 32, {"-s", "1"});
  fillRoot(image, 16, dir);  // one 512-byte cluster holds 16 entries
  const auto freeBefore = mdirFreeBytes(image);
  {
    auto device = openBlockDevice({image, false}, DeviceAccess::ReadWrite);
    FatVolume volume(*device);
    ASSERT_EQ(volume.rootEntries().size(), 16u);
    // All 16 slots are taken, so the label needs a second cluster, linked to the root's chain in
    // the FAT.
    volume.writeLabel("GROWN", std::time(nullptr));
    EXPECT_EQ(volume.label()->trimmed, "GROWN");
    EXPECT_EQ(volume.rootEntries().size(), 16u);
  }
  EXPECT_EQ(mtoolsLabel(image), "GROWN");
  // Exactly one 512-byte cluster may go. A larger loss would mean clusters were taken and not
  // used.
  EXPECT_EQ(mdirFreeBytes(image), freeBefore - 512);
  std::string report;
  EXPECT_EQ(fsckStatus(image, &report), 0) << report;
}

TEST(FatVolume, FullFat12RootIsRefusedAndNothingWritten) {
  REQUIRE_TOOLS("mkfs.fat", "mcopy", "fsck.fat");
  TempDir dir;
  // -r 16 gives a root of 16 entries. On FAT12 that area has a fixed size, so a full one can't
  // grow as it does on FAT32.
  const std::string image = makeFatImage(dir, "a.img", 1440, 12, {"-r", "16"});
  fillRoot(image, 16, dir);
  const auto before = readImageBytes(image, 0, 1440 * 1024);
  auto device = openBlockDevice({image, false}, DeviceAccess::ReadWrite);
  FatVolume volume(*device);
  EXPECT_EQ(failureOf([&] { volume.writeLabel("FULL", std::time(nullptr)); }), err::TooManyFiles);
  // The whole image is compared, so the room for the entry has to be checked before anything is
  // written, the boot sector's copy of the label included.
  EXPECT_EQ(readImageBytes(image, 0, 1440 * 1024), before);
}

TEST(FatVolume, LabelEntryCarriesTheTimeItWasWritten) {
  REQUIRE_TOOLS("mkfs.fat");
  TempDir dir;
  const std::string image = makeFatImage(dir, "a.img", 1440, 12);
  auto file = openBlockDevice({image, false}, DeviceAccess::ReadWrite);
  FatVolume volume(*file);
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 15;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 30;
  // -1 lets mktime work out whether daylight saving applies. The entry holds local time, so
  // 13:45:30 has to come back in whatever zone the test runs.
  when.tm_isdst = -1;
  volume.writeLabel("T", std::mktime(&when));
  std::uint8_t entry[32];
  file->read(static_cast<std::uint64_t>(volume.geometry().firstRootSector) * 512, entry, sizeof entry);
  // Seconds are stored in steps of two, so 30 becomes 15. The low byte comes first: 13:45:30 is
  // the word 0x6DAF.
  EXPECT_EQ(entry[0x16] | (entry[0x17] << 8), (13 << 11) | (45 << 5) | 15);
  // Years count from 1980 and months from 1, while tm_mon counts from 0: 2024-03-15 gives 44, 3
  // and 15, the word 0x586F.
  EXPECT_EQ(entry[0x18] | (entry[0x19] << 8), ((2024 - 1980) << 9) | (3 << 5) | 15);
}

// ---------------------------------------------------------------------------
// Disks that hold no sound FAT file system

std::vector<std::uint8_t> le16(unsigned v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

TEST(FatVolume, AbsurdBootSectorsFailWithoutStrayAccess) {
  REQUIRE_TOOLS("mkfs.fat");
  struct Case {
    std::string what;
    int kilobytes, fatBits;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  };
  // Each case breaks one field of a sound image, so the failure can be put down to that field.
  // Some values are plausible alone and wrong only against the rest: a root of 0xFFF0 entries
  // takes 4095 sectors on a disk of 2880, and a one-sector FAT holds 341 entries of 12 bits for
  // more than 2800 clusters.
  const std::vector<Case> cases{
      {"zeroed boot sector", 1440, 12, 0, std::vector<std::uint8_t>(512, 0)},
      {"zero bytes per sector", 1440, 12, 0x0B, le16(0)},
      {"bytes per sector no power of two", 1440, 12, 0x0B, le16(768)},
      {"sectors per cluster no power of two", 1440, 12, 0x0D, {3}},
      {"no reserved sectors", 1440, 12, 0x0E, le16(0)},
      {"no FAT", 1440, 12, 0x10, {0}},
      {"total sectors past the end", 1440, 12, 0x13, le16(0xFFFF)},
      {"root directory beyond the image", 1440, 12, 0x11, le16(0xFFF0)},
      {"FAT beyond the image", 1440, 12, 0x16, le16(0xFFFF)},
      {"FAT too small for the clusters", 1440, 12, 0x16, le16(1)},
      {"FAT16 layout with a root count of 0 but a FAT size", 16384, 16, 0x11, le16(0)},
      {"FAT32 total sectors past the end", 34000, 32, 0x20, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"FAT32 root cluster beyond the volume", 34000, 32, 0x2C, {0xFF, 0xFF, 0xFF, 0x0F}},
      {"FAT32 root cluster 0", 34000, 32, 0x2C, {0, 0, 0, 0}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = makeFatImage(dir, "bad.img", c.kilobytes, c.fatBits);
    patchImage(image, c.offset, c.bytes);
    auto device = openBlockDevice({image, false}, DeviceAccess::ReadOnly);
    // The constructor itself must refuse the disk, so that no other method ever works with such a
    // geometry.
    EXPECT_EQ(failureOf([&] { FatVolume volume(*device); }), err::DiskMediaError);
    std::filesystem::remove(image);
  }
}

TEST(FatVolume, Fat32RootChainLoopFails) {
  REQUIRE_TOOLS("mkfs.fat", "mcopy");
  TempDir dir;
  const std::string image = makeFatImage(dir, "loop.img", 34000, 32, {"-s", "1"});
  fillRoot(image, 20, dir);  // the root now spans two clusters
  auto device = openBlockDevice({image, false}, DeviceAccess::ReadWrite);
  const FatGeometry g = FatVolume(*device).geometry();
  // Point the root's second cluster back at its first, in the first FAT.
  const std::uint64_t fat = static_cast<std::uint64_t>(g.reservedSectors) * g.bytesPerSector;
  std::uint8_t next[4];
  // FAT32 entries are 4 bytes, indexed by cluster number: the entry of cluster 2 is at byte 8 of
  // the FAT and names the next cluster of the chain.
  device->read(fat + g.rootCluster * 4, next, 4);
  // Just the low 28 bits of an entry are the cluster number; the top four are reserved.
  const std::uint32_t second = (next[0] | (next[1] << 8) | (next[2] << 16) | (next[3] << 24)) & 0x0FFFFFFF;
  ASSERT_GE(second, 2u);
  const std::uint8_t back[4] = {static_cast<std::uint8_t>(g.rootCluster), static_cast<std::uint8_t>(g.rootCluster >> 8),
                                static_cast<std::uint8_t>(g.rootCluster >> 16), 0};
  device->write(fat + second * 4, back, 4);
  // Built outside failureOf, so opening the volume must still work. The loop comes to light when
  // the root chain is followed, and each of the three calls below has to stop by itself.
  FatVolume volume(*device);
  EXPECT_EQ(failureOf([&] { volume.rootEntries(); }), err::DiskMediaError);
  EXPECT_EQ(failureOf([&] { volume.label(); }), err::DiskMediaError);
  EXPECT_EQ(failureOf([&] { volume.writeLabel("X", 0); }), err::DiskMediaError);
}

TEST(FatVolume, TruncatedImageIsNoVolume) {
  REQUIRE_TOOLS("mkfs.fat");
  TempDir dir;
  const std::string image = makeFatImage(dir, "short.img", 1440, 12);
  // Leaves 200 of the 2880 sectors the boot sector speaks of.
  ASSERT_EQ(::truncate(image.c_str(), 100 * 1024), 0);
  auto device = openBlockDevice({image, false}, DeviceAccess::ReadOnly);
  EXPECT_EQ(failureOf([&] { FatVolume volume(*device); }), err::DiskMediaError);
  // 200 bytes don't even hold the boot sector, and that short read must end in the same failure
  // number.
  ASSERT_EQ(::truncate(image.c_str(), 200), 0);
  auto tiny = openBlockDevice({image, false}, DeviceAccess::ReadOnly);
  EXPECT_EQ(failureOf([&] { FatVolume volume(*tiny); }), err::DiskMediaError);
}

// Random damage to the boot sector and the first FAT sectors of real images:
// every operation either works or raises a failure number, and never reads
// or writes outside the disk (the memory device checks every access).
TEST(FatVolume, DamagedMetadataNeverEscapesTheDisk) {
  REQUIRE_TOOLS("mkfs.fat", "mcopy");
  TempDir dir;
  std::vector<std::vector<std::uint8_t>> originals;
  // Small images keep the rounds quick. A FAT32 layout below 65525 clusters
  // still counts as FAT32 (mtools would take it for FAT16, so it stays empty).
  struct Kind {
    const char* name;
    int kilobytes, fatBits;
    bool withFile;
  };
  for (const Kind& k : {Kind{"f12.img", 1440, 12, true}, Kind{"f16.img", 4096, 16, true}, Kind{"f32.img", 2048, 32, false}}) {
    const std::string image = makeFatImage(dir, k.name, k.kilobytes, k.fatBits, {"-s", "1"});
    if (k.withFile) putFile(image, "README");
    originals.push_back(readImageBytes(image, 0, static_cast<std::size_t>(k.kilobytes) * 1024));
  }
  // A fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 random(12345);
  int failures = 0;
  for (int round = 0; round < 1500; ++round) {
    // A copy, because the round damages it. The three images take turns, 500 rounds each.
    std::vector<std::uint8_t> bytes = originals[static_cast<std::size_t>(round) % originals.size()];
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      // About half the changes hit bytes 0x0B to 0x4A, where the boot sector keeps its layout
      // fields. The others fall anywhere in the first 4096 bytes, the first eight sectors.
      const std::size_t at = (random() % 2 == 0) ? 0x0B + random() % 0x40 : random() % 4096;
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    MemoryBlockDevice device(std::move(bytes));
    try {
      // Inside the try, as a damaged boot sector may already be refused here. If it isn't, the
      // three calls go on with whatever geometry was accepted.
      FatVolume volume(device);
      volume.rootListing();
      volume.label();
      volume.writeLabel("FUZZ", 0);
    } catch (const Failure& f) {
      ++failures;
      EXPECT_TRUE(f.number == err::DiskMediaError || f.number == err::DiskFull || f.number == err::TooManyFiles)
          << f.number;
    }
  }
  // Without a single failure the damage would have missed everything that matters, and the rounds
  // would prove nothing.
  EXPECT_GT(failures, 0);
}

// The length limit is 11 characters: the first case just fits, and twelve digits are too long.
// Trailing blanks are dropped, a leading one is refused, and blanks alone count as empty. Bytes
// above 0x7F pass unchanged, and a refused label comes back empty.
TEST(CheckVolumeLabel, WhatALabelMayHold) {
  struct Case {
    Text typed;
    LabelProblem problem;
    Text label;
  } cases[] = {
      {"00000000001", LabelProblem::None, "00000000001"},
      {"backup 1", LabelProblem::None, "BACKUP 1"},
      {"MY-DISK_#1!", LabelProblem::None, "MY-DISK_#1!"},
      {"ABC  ", LabelProblem::None, "ABC"},
      {"\x8E\x99", LabelProblem::None, "\x8E\x99"},
      {"", LabelProblem::Empty, ""},
      {"   ", LabelProblem::Empty, ""},
      {"123456789012", LabelProblem::TooLong, ""},
      {" LEAD", LabelProblem::BadCharacter, ""},
      {"A*B", LabelProblem::BadCharacter, ""},
      {"A?", LabelProblem::BadCharacter, ""},
      {"A.B", LabelProblem::BadCharacter, ""},
      {"A:B", LabelProblem::BadCharacter, ""},
      {"A\\B", LabelProblem::BadCharacter, ""},
      {"A\"B", LabelProblem::BadCharacter, ""},
      {"A\tB", LabelProblem::BadCharacter, ""},
  };
  for (const Case& c : cases) {
    const CheckedLabel checked = checkVolumeLabel(c.typed);
    EXPECT_EQ(checked.problem, c.problem) << c.typed;
    EXPECT_EQ(checked.label, c.label) << c.typed;
  }
}

}  // namespace
}  // namespace vs
