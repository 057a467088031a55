// Label writes on roots whose free slots past the end-of-directory mark still
// hold stale bytes (found by fuzzing): the stale entries must stay hidden.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fat_images.h"
#include "platform/disks/block_device.h"
#include "platform/disks/fat_volume.h"

namespace vs {
namespace {

using namespace vs::testing;

std::uint64_t rootOffset(const FatGeometry& g) {
  // A FAT32 root is an ordinary cluster chain, and data clusters are numbered from 2, so root
  // cluster 2 starts right at firstDataSector. FAT12 and FAT16 keep the root in a fixed area.
  const std::uint64_t sector =
      g.type == FatType::Fat32 ? g.firstDataSector + std::uint64_t{g.rootCluster - 2} * g.sectorsPerCluster
                               : g.firstRootSector;
  return sector * g.bytesPerSector;
}

std::vector<std::string> names(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.base + "." + e.extension);
  return out;
}

TEST(FatVolumeDamagedRoot, LabelInTheEndSlotKeepsStaleEntriesHidden) {
  if (auto missing = missingTool({"mkfs.fat", "mcopy", "mdir", "mlabel", "fsck.fat"}); !missing.empty())
    GTEST_SKIP() << missing << " is not installed";
  struct Kind {
    int kilobytes;
    int fatBits;
  };
  TempDir dir;
  // One image with a fixed root area and one whose root is a cluster chain, as the two are located
  // differently.
  for (const Kind kind : {Kind{1440, 12}, Kind{34000, 32}}) {
    SCOPED_TRACE(kind.fatBits);
    const std::string image = makeFatImage(dir, "fat" + std::to_string(kind.fatBits), kind.kilobytes, kind.fatBits);
    putFile(image, "A.TXT");
    std::uint64_t root = 0;
    {
      auto device = openBlockDevice({image, false}, DeviceAccess::ReadOnly);
      root = rootOffset(FatVolume(*device).geometry());
    }
    // Slot 0 holds A.TXT, slot 1 ends the directory, slot 2 is stale.
    std::vector<unsigned char> stale(32, 0);
    const std::string name = "STALE   TXT";
    std::copy(name.begin(), name.end(), stale.begin());
    // The archive attribute makes the stale bytes look like an ordinary file, which a listing
    // would show if it got that far.
    stale[11] = 0x20;
    // Entries are 32 bytes long, so slot 2 starts at byte 64.
    patchImage(image, static_cast<std::size_t>(root + 64), stale);

    {
      auto device = openBlockDevice({image, false}, DeviceAccess::ReadWrite);
      FatVolume volume(*device);
      ASSERT_EQ(names(volume.rootEntries()), std::vector<std::string>{"A.TXT"});
      // The label takes slot 1 and overwrites the end mark there. Unless slot 2 then gets a new
      // end mark, STALE.TXT comes back to life.
      volume.writeLabel("00000000001", 0);
      EXPECT_EQ(names(volume.rootEntries()), std::vector<std::string>{"A.TXT"});
    }
    EXPECT_EQ(mtoolsLabel(image), "00000000001");
    const ToolResult listing = runTool({"mdir", "-b", "-i", image, "::"});
    EXPECT_EQ(listing.output.find("STALE"), std::string::npos) << listing.output;
    std::string fsck;
    EXPECT_EQ(fsckStatus(image, &fsck), 0) << fsck;
  }
}

TEST(FatVolumeDamagedRoot, FuzzInputKeepsItsListing) {
  // The fuzz target pads the input to the size the boot sector gives.
  std::ifstream in(VOLSTAMP_SOURCE_DIR "/tests/fuzz/corpus/fat_volume/stale_entry_after_end", std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // A corpus file that can't be opened reads as 0 bytes and stops the test here.
  ASSERT_EQ(bytes.size(), 1602u);
  bytes.resize(320 * 512, 0);
  MemoryBlockDevice device(std::move(bytes));
  FatVolume volume(device);
  const std::vector<std::string> before = names(volume.rootEntries());
  volume.writeLabel("00000000001", 0);
  // A new FatVolume reads the device afresh, so the listing can't come from anything the writing
  // volume remembers.
  EXPECT_EQ(names(FatVolume(device).rootEntries()), before);
}

}  // namespace
}  // namespace vs
