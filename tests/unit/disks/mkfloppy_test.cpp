/*
 * Checks blank floppy images of the five standard sizes and the command line of the mkfloppy tool.
 * Images are made in a temporary folder and read back as raw boot sector bytes, and outside FAT
 * tools give a second opinion where they are installed. Exit statuses and file sizes show what the
 * tool accepts and refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fat_images.h"

namespace vs {
namespace {

using namespace vs::testing;

const std::string kMkfloppy = std::string(VOLSTAMP_BUILD_DIR) + "/mkfloppy";

// The text fields of a boot sector are padded with spaces and have no terminator, so the caller
// gives the length and must keep offset + n within boot.
std::string textAt(const std::vector<unsigned char>& boot, std::size_t offset, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(boot.data() + offset), n);
}

TEST(Mkfloppy, StandardSizesAreCleanBlankFat12Disks) {
  struct Case {
    int kilobytes;
    unsigned char media;
    unsigned totalSectors;
  } cases[] = {{360, 0xFD, 720}, {720, 0xF9, 1440}, {1200, 0xF9, 2400}, {1440, 0xF0, 2880}, {2880, 0xF0, 5760}};
  // Without these tools the size and boot sector checks still run; the test is not skipped.
  const bool referees = missingTool({"fsck.fat", "mlabel", "mdir"}).empty();
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kilobytes);
    const std::string image = makeFloppyImage(dir, std::to_string(c.kilobytes) + ".img", c.kilobytes);
    EXPECT_EQ(std::filesystem::file_size(image), static_cast<std::uintmax_t>(c.kilobytes) * 1024);
    const auto boot = readImageBytes(image, 0, 512);
    EXPECT_EQ(boot[0x15], c.media);
    // The count is a little-endian 16-bit field: 2880 sectors is 0x0B40, stored as 0x40, 0x0B.
    EXPECT_EQ(boot[0x13] | (boot[0x14] << 8), static_cast<int>(c.totalSectors));
    EXPECT_EQ(boot[0x26], 0x29);
    EXPECT_EQ(textAt(boot, 0x2B, 11), "NO NAME    ");
    EXPECT_EQ(textAt(boot, 0x36, 8), "FAT12   ");
    EXPECT_EQ(boot[510], 0x55);
    EXPECT_EQ(boot[511], 0xAA);
    if (referees) {
      std::string report;
      EXPECT_EQ(fsckStatus(image, &report), 0) << report;
      EXPECT_EQ(mtoolsLabel(image), std::nullopt);
    }
  }
}

TEST(Mkfloppy, DefaultSizeAndRefusals) {
  TempDir dir;
  EXPECT_EQ(runTool({kMkfloppy, dir.file("default.img")}).status, 0);
  EXPECT_EQ(std::filesystem::file_size(dir.file("default.img")), 1440u * 1024);
  EXPECT_EQ(runTool({kMkfloppy, dir.file("k.img"), "720K"}).status, 0);
  EXPECT_EQ(std::filesystem::file_size(dir.file("k.img")), 720u * 1024);

  EXPECT_EQ(runTool({kMkfloppy, dir.file("odd.img"), "1000"}).status, 2);
  // The size is judged before the file is made, so a refusal leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("odd.img")));
  EXPECT_EQ(runTool({kMkfloppy}).status, 2);

  // An existing file is kept as it is.
  patchImage(dir.file("precious"), 0, {'d', 'a', 't', 'a'});
  EXPECT_NE(runTool({kMkfloppy, dir.file("precious")}).status, 0);
  EXPECT_EQ(std::filesystem::file_size(dir.file("precious")), 4u);
}

}  // namespace
}  // namespace vs
