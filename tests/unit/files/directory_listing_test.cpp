/*
 * Prints directory listings on an in-memory console and compares whole screen rows with the
 * expected text. Most listings are built by hand from entries and cluster figures; the last test
 * reads them from real FAT images and checks the free space against mdir. The free-space figure
 * has its own tests, because its cluster size wraps at 16 bits and can make it negative.
 */
#include "platform/files/directory_listing.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fat_images.h"
#include "platform/disks/disk_drives.h"
#include "platform/failure.h"

namespace vs {
namespace {

using vs::testing::TempDir;

DirectoryEntry file(const Text& base, const Text& ext = "") { return {base, ext, 0x20}; }
// 0x10 is the FAT directory attribute; other values add bits such as read-only (0x01) or archive
// (0x20).
DirectoryEntry directory(const Text& base, std::uint8_t attributes = 0x10) { return {base, "", attributes}; }

// The defaults give one free cluster of one 512-byte sector, hence the " 512 Bytes free" in the
// layout tests.
DirectoryListing listingOf(std::vector<DirectoryEntry> entries, std::uint32_t bps = 512, std::uint32_t spc = 1,
                           std::uint32_t free = 1) {
  return {std::move(entries), bps, spc, free};
}

// Pads to the full 80 columns that rowText returns. The text must not be longer than that, or the
// unsigned subtraction wraps to a huge count.
Text row(const Text& text) { return text + Text(80 - text.size(), ' '); }

class DirectoryListingTest : public ::testing::Test {
 protected:
  // Must stand before console, which is built on it: members are constructed in the order they are
  // declared.
  Display display;
  Console console{display};

  // Lists from row 7, column 1, as the disk view does.
  void list(const DirectoryListing& listing) {
    console.moveCursor(7, 1);
    printDirectoryListing(console, 'A', "", listing);
  }
};

TEST_F(DirectoryListingTest, EntriesTakeEighteenColumnsFourToARow) {
  list(listingOf({file("README"), file("AUTOEXEC", "BAT"), directory("UTIL")}, 512, 1, 1));
  EXPECT_EQ(console.rowText(7), row("A:\\"));
  // Each entry is 12 columns of name and 6 for the mark or blanks, so four take 72 of the 80.
  EXPECT_EQ(console.rowText(8), row("README            AUTOEXEC.BAT      UTIL        <DIR> "));
  EXPECT_EQ(console.rowText(9), row(" 512 Bytes free"));
  EXPECT_EQ(console.state().cursorRow, 10);
}

TEST_F(DirectoryListingTest, RowBreaks) {
  const Text four = "A                 B                 C                 D                 ";
  {
    SCOPED_TRACE("four entries leave an empty row");
    list(listingOf({file("A"), file("B"), file("C"), file("D")}));
    EXPECT_EQ(console.rowText(8), row(four));
    // The row is already ended after the fourth entry, and the free-space line then begins on a
    // fresh one.
    EXPECT_EQ(console.rowText(9), row(""));
    EXPECT_EQ(console.rowText(10), row(" 512 Bytes free"));
  }
  // Whole rows are compared, so text left from the first listing could spoil the second check.
  console.clearScreen();
  {
    SCOPED_TRACE("the fifth entry begins the next row");
    list(listingOf({file("A"), file("B"), file("C"), file("D"), file("E")}));
    EXPECT_EQ(console.rowText(8), row(four));
    EXPECT_EQ(console.rowText(9), row("E                 "));
    EXPECT_EQ(console.rowText(10), row(" 512 Bytes free"));
  }
}

TEST_F(DirectoryListingTest, DirMarkOnlyForPlainDirectories) {
  // ARCH and RO are directories with one more attribute bit, 0x30 and 0x11. They get no mark,
  // since that takes exactly 0x10. A name with an extension is padded to eight columns before the
  // dot, as X shows.
  list(listingOf({directory("ARCH", 0x30), directory("RO", 0x11), directory("PLAIN"), file("X", "Y")}));
  EXPECT_EQ(console.rowText(8), row("ARCH              RO                PLAIN       <DIR> X       .Y          "));
}

TEST_F(DirectoryListingTest, EmptyListingPrintsTheDriveLineThenFails) {
  try {
    list(listingOf({}));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, err::FileNotFound);
  }
  // The drive line is out before the failure is raised, and the cursor has moved on to row 8.
  EXPECT_EQ(console.rowText(7), row("A:\\"));
  EXPECT_EQ(console.state().cursorRow, 8);
}

// Bytes per sector times sectors per cluster is cut to a signed 16-bit number before it meets the
// free count. 512 x 64 is 32768, read as -32768, and ten clusters give -327680. The second product
// is cut to 32 bits: 16384 x 300000 is 4915200000, less 2^32 is 620232704.
TEST(ListingFreeBytes, ClusterSizeIsASigned16BitProduct) {
  struct Case {
    std::uint32_t bps, spc, free;
    std::int32_t bytes;
  } cases[] = {
      {512, 1, 2847, 1457664},        // empty 1.44 MB floppy
      {512, 2, 0, 0},
      {512, 32, 3, 49152},            // 16 KiB clusters still fit
      {512, 64, 10, -327680},         // 32 KiB: -32768 per cluster
      {4096, 8, 1, -32768},
      {512, 128, 1000, 0},            // 64 KiB wraps to 0
      {512, 32, 300000, 620232704},   // 4915200000 wrapped to 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listingFreeBytes(listingOf({}, c.bps, c.spc, c.free)), c.bytes) << c.bps << "x" << c.spc << "x" << c.free;
  }
}

TEST_F(DirectoryListingTest, NegativeFreeSpacePrintsMinusSign) {
  list(listingOf({file("A")}, 512, 64, 10));
  // The minus sign takes the column that is a space before a positive number.
  EXPECT_EQ(console.rowText(9), row("-327680 Bytes free"));
}

// The free-space line of real images against what mdir reports.
TEST_F(DirectoryListingTest, FreeBytesOfRealImagesMatchMdir) {
  if (auto tool = vs::testing::missingTool({"mkfs.fat", "mcopy", "mdir"}); !tool.empty()) GTEST_SKIP() << tool << " missing";
  TempDir dir;
  struct Case {
    std::string name;
    int kilobytes, fatBits;
    std::vector<std::string> options;
    bool mkfloppy;
  } cases[] = {
      {"floppy.img", 1440, 0, {}, true},
      {"small.img", 720, 12, {}, false},
      {"fat16.img", 16384, 16, {"-s", "4"}, false},
      {"big-clusters.img", 65536, 12, {"-s", "64"}, false},  // 32 KiB clusters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = c.mkfloppy ? vs::testing::makeFloppyImage(dir, c.name, c.kilobytes)
                                         : vs::testing::makeFatImage(dir, c.name, c.kilobytes, c.fatBits, c.options);
    // The file keeps the root from being empty, which would make the listing fail, and uses up
    // clusters, so a blank disk's free count would not pass.
    vs::testing::putFile(image, "README", std::string(3000, 'r'));
    const long long mdirFree = vs::testing::mdirFreeBytes(image);
    auto device = openBlockDevice({image, false}, DeviceAccess::ReadOnly);
    FatVolume volume(*device);
    const DirectoryListing listing = volume.rootListing();
    const long long clusterBytes = static_cast<long long>(listing.bytesPerSector) * listing.sectorsPerCluster;
    // The plain 64-bit product is checked first. If this holds and the next check fails, the fault
    // lies in the wrapped arithmetic, not in the cluster count.
    EXPECT_EQ(clusterBytes * listing.freeClusters, mdirFree);
    // With 32 KiB clusters the listing shows the 16-bit product's negative.
    const long long expected = clusterBytes == 32768 ? -mdirFree : mdirFree;
    EXPECT_EQ(listingFreeBytes(listing), expected);
    console.clearScreen();
    list(listing);
    EXPECT_EQ(console.rowText(9), row((expected < 0 ? "-" : " ") + std::to_string(std::llabs(expected)) + " Bytes free"));
  }
}

}  // namespace
}  // namespace vs
