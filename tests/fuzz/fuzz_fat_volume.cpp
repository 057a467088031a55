// A FAT volume over arbitrary disk bytes: the boot sector, the root
// directory, the FAT and the label write. Failure is the volume refusing the
// disk; every other way out is a fault.
//
// The input is the front of the disk. Unless the first byte (the boot jump,
// which nothing reads) is below 0x80, the disk is padded with zeros to the
// size its boot sector claims, up to a floppy-sized cap, so that a short
// input can still describe a whole volume.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/disks/block_device.h"
#include "platform/failure.h"
#include "platform/disks/fat_volume.h"

namespace {

constexpr std::uint64_t kMaxDisk = 4u << 20;
constexpr std::time_t kWhen = 1700000000;

std::uint64_t claimedSize(const std::vector<std::uint8_t>& b) {
  if (b.size() < 0x24) return 0;
  const std::uint64_t bytesPerSector = b[0x0B] | (b[0x0C] << 8);
  std::uint64_t sectors = b[0x13] | (b[0x14] << 8);
  if (sectors == 0)
    sectors = b[0x20] | (b[0x21] << 8) | (b[0x22] << 16) | (static_cast<std::uint64_t>(b[0x23]) << 24);
  return bytesPerSector * sectors;
}

void readEverything(vs::BlockDevice& device) {
  vs::FatVolume volume(device);
  const vs::DirectoryListing listing = volume.rootListing();
  if (listing.freeClusters > volume.geometry().clusterCount) __builtin_trap();
  for (const vs::DirectoryEntry& e : listing.entries)
    if (e.base.size() > 8 || e.extension.size() > 3) __builtin_trap();
  if (const auto label = volume.label())
    if (label->raw.size() != 11 || label->trimmed.size() > 11) __builtin_trap();
  (void)volume.serialNumber();
}

bool sameEntries(const std::vector<vs::DirectoryEntry>& a, const std::vector<vs::DirectoryEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].base != b[i].base || a[i].extension != b[i].extension || a[i].attributes != b[i].attributes)
      return false;
  return true;
}

void writeAndReadBack(vs::BlockDevice& device) {
  std::vector<vs::DirectoryEntry> filesBefore;
  std::uint32_t freeBefore = 0;
  {
    vs::FatVolume volume(device);
    filesBefore = volume.rootEntries();
    freeBefore = volume.freeClusters();
    volume.writeLabel("00000000001", kWhen);
  }
  // What was written is what the disk now says, and the files and the free
  // space are as they were (but for a cluster the FAT32 root grew by).
  vs::FatVolume reopened(device);
  const auto label = reopened.label();
  if (!label || label->trimmed != "00000000001") __builtin_trap();
  if (!sameEntries(reopened.rootEntries(), filesBefore)) __builtin_trap();
  const std::uint32_t freeAfter = reopened.freeClusters();
  if (freeAfter != freeBefore && !(reopened.type() == vs::FatType::Fat32 && freeAfter + 1 == freeBefore))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> disk(data, data + size);
  if (size > 0 && data[0] >= 0x80) {
    const std::uint64_t claimed = claimedSize(disk);
    if (claimed > disk.size() && claimed <= kMaxDisk) disk.resize(static_cast<std::size_t>(claimed), 0);
  }
  // One disk for everything (the reading never writes), as large disks are
  // what costs time here.
  vs::MemoryBlockDevice device(std::move(disk));
  try {
    vs::FatVolume volume(device);
  } catch (const vs::Failure&) {
    return 0;  // no FAT volume
  }
  try {
    readEverything(device);
  } catch (const vs::Failure&) {
  }
  try {
    writeAndReadBack(device);
  } catch (const vs::Failure&) {
  }
  return 0;
}
