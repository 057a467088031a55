/*
 * Reads a FAT12, FAT16 or FAT32 volume from a block device and writes its volume label. The
 * constructor checks the boot sector and keeps the geometry, on which every later offset depends.
 * Listing, label lookup and label writing share one walk over the root slots, and free-space
 * counting and root growth share one walk over the FAT; in both, a visitor returning false stops
 * the walk. Writing a label finds a slot, updates the directory and boot sectors, flushes, and
 * then compares the medium with what was written.
 */
#include "platform/disks/fat_volume.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/disks/disk_failure.h"
#include "platform/failure.h"

namespace vs {
namespace {

constexpr std::size_t kEntrySize = 32;
constexpr std::uint8_t kAttrLongName =
    attribute::ReadOnly | attribute::Hidden | attribute::System | attribute::VolumeLabel;
constexpr std::uint8_t kDeleted = 0xE5;
// A FAT32 entry uses only its low 28 bits, so values are masked before they are compared.
constexpr std::uint32_t kFat32Mask = 0x0FFFFFFF;
constexpr std::uint32_t kFat32EndOfChain = 0x0FFFFFFF;

// Values are put together byte by byte, so neither the host's byte order nor alignment matters: 00
// 02 gives 512.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void putLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Zero needs its own test, because 0 & (0 - 1) is 0 too.
bool isPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

[[noreturn]] void notFat() { raiseError(err::DiskMediaError); }

bool isLongName(std::uint8_t attributes) { return (attributes & 0x3F) == kAttrLongName; }
// Long-name entries also carry the label bit, so they must be ruled out first. Attributes 0x28
// pass as a label; 0x18, which has the directory bit as well, does not.
bool isLabelEntry(std::uint8_t attributes) {
  return !isLongName(attributes) && (attributes & (attribute::VolumeLabel | attribute::Directory)) == attribute::VolumeLabel;
}

Text trimmedField(const std::uint8_t* p, std::size_t n) {
  Text t(reinterpret_cast<const char*>(p), n);
  // A first byte of 0x05 stands for a real 0xE5, which on disk would mark the entry as deleted.
  if (!t.empty() && static_cast<unsigned char>(t[0]) == 0x05) t[0] = static_cast<char>(kDeleted);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Date and time in the packed form of directory entries, clamped to the
// years a FAT date can hold.
void stampEntry(std::uint8_t* entry, std::time_t when) {
  std::tm local{};
  // If the time cannot be converted, the entry keeps the date bytes it has.
  if (localtime_r(&when, &local) == nullptr) return;
  // The year has seven bits counted from 1980, so 2107 is stored as 127, the largest value that
  // fits.
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  // Seconds are stored in steps of two: 13:45:30 becomes 13, 45 and 15, packed as 0x6DAF.
  const auto time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  const auto date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  putLe16(entry + 0x16, time);
  putLe16(entry + 0x18, date);
}

}  // namespace

// ---------------------------------------------------------------------------
// Boot sector

namespace {

// What the constructor takes over from the boot sector. The two sector numbers stay 0 on FAT12 and
// FAT16, and later code reads 0 as "there is none".
struct BootFacts {
  FatGeometry geometry;
  std::optional<std::uint32_t> serial;
  bool hasLabelField = false;
  std::uint32_t fsInfoSector = 0;
  std::uint32_t backupBootSector = 0;
};

BootFacts parseBootSector(const std::uint8_t* b, std::uint64_t deviceSize) {
  BootFacts facts;
  FatGeometry& g = facts.geometry;
  g.bytesPerSector = le16(b + 0x0B);
  g.sectorsPerCluster = b[0x0D];
  g.reservedSectors = le16(b + 0x0E);
  g.fatCount = b[0x10];
  g.rootEntryCount = le16(b + 0x11);
  const std::uint32_t totalSectors16 = le16(b + 0x13);
  const std::uint8_t media = b[0x15];
  const std::uint32_t fatSize16 = le16(b + 0x16);
  const std::uint32_t totalSectors32 = le32(b + 0x20);
  const std::uint32_t fatSize32 = le32(b + 0x24);

  // The single fields are checked before any arithmetic, so the divisions below cannot meet a zero
  // sector or cluster size.
  if (g.bytesPerSector < 512 || g.bytesPerSector > 4096 || !isPowerOfTwo(g.bytesPerSector)) notFat();
  if (!isPowerOfTwo(g.sectorsPerCluster) || g.sectorsPerCluster > 128) notFat();
  if (g.reservedSectors == 0 || g.fatCount == 0) notFat();
  if (media != 0xF0 && media < 0xF8) notFat();

  // FAT32 is recognised by two fields being zero together; either one alone at zero is refused
  // below.
  const bool fat32Layout = fatSize16 == 0 && g.rootEntryCount == 0;
  if (fatSize16 == 0 && !fat32Layout) notFat();
  if (!fat32Layout && g.rootEntryCount == 0) notFat();  // FAT12/16 keep the root in its own region
  g.sectorsPerFat = fat32Layout ? fatSize32 : fatSize16;
  g.totalSectors = totalSectors16 != 0 ? totalSectors16 : totalSectors32;
  if (g.sectorsPerFat == 0 || g.totalSectors == 0) notFat();
  // Refuses a volume that claims more than the device holds, such as a truncated image. The
  // product is taken in 64 bits because large sector counts overflow 32.
  if (static_cast<std::uint64_t>(g.totalSectors) * g.bytesPerSector > deviceSize) notFat();

  // Rounds up to whole sectors: 224 entries of 32 bytes are 7168 bytes, which fill 14 sectors of
  // 512.
  const std::uint64_t rootSectors =
      (static_cast<std::uint64_t>(g.rootEntryCount) * kEntrySize + g.bytesPerSector - 1) / g.bytesPerSector;
  const std::uint64_t fatSectors = static_cast<std::uint64_t>(g.fatCount) * g.sectorsPerFat;
  const std::uint64_t metaSectors = g.reservedSectors + fatSectors + rootSectors;
  // Also keeps the subtraction for the cluster count from going below zero.
  if (metaSectors >= g.totalSectors) notFat();
  g.firstRootSector = static_cast<std::uint32_t>(g.reservedSectors + fatSectors);
  g.firstDataSector = static_cast<std::uint32_t>(metaSectors);
  // On a 1.44 MB floppy with 1 reserved sector, two FATs of 9 and 14 root sectors, data starts at
  // sector 33. The remaining 2847 of 2880 sectors, one per cluster, give 2847 clusters and so
  // FAT12.
  g.clusterCount = static_cast<std::uint32_t>((g.totalSectors - metaSectors) / g.sectorsPerCluster);
  if (g.clusterCount == 0) notFat();

  std::uint32_t fatBits = 32;
  if (fat32Layout) {
    g.type = FatType::Fat32;
    // Keeps the highest cluster number, the count plus 1, below the bad-cluster mark 0x0FFFFFF7.
    if (g.clusterCount > 0x0FFFFFF5) notFat();
  } else if (g.clusterCount < 4085) {
    g.type = FatType::Fat12;
    fatBits = 12;
  } else if (g.clusterCount < 65525) {
    g.type = FatType::Fat16;
    fatBits = 16;
  } else {
    notFat();
  }
  // The FAT must have an entry for every cluster.
  const std::uint64_t fatEntries = static_cast<std::uint64_t>(g.sectorsPerFat) * g.bytesPerSector * 8 / fatBits;
  // Cluster numbers start at 2, hence two more entries than clusters. A FAT of 9 sectors of 512
  // bytes has room for 3072 entries of 12 bits, enough for the 2849 that 2847 clusters need.
  if (fatEntries < static_cast<std::uint64_t>(g.clusterCount) + 2) notFat();

  std::size_t signatureAt = 0x26;
  if (g.type == FatType::Fat32) {
    g.rootCluster = le32(b + 0x2C);
    if (g.rootCluster < 2 || g.rootCluster > g.clusterCount + 1) notFat();
    facts.fsInfoSector = le16(b + 0x30);
    facts.backupBootSector = le16(b + 0x32);
    signatureAt = 0x42;
  }
  // Signature 0x28 vouches for the serial number only; 0x29 vouches for the label field as well.
  const std::uint8_t signature = b[signatureAt];
  if (signature == 0x28 || signature == 0x29) facts.serial = le32(b + signatureAt + 1);
  facts.hasLabelField = signature == 0x29;
  return facts;
}

}  // namespace

// Keeps a reference to the device, which must outlive the volume. The size is checked before the
// read, and a boot sector that fails the checks raises, so an existing volume has a usable
// geometry.
FatVolume::FatVolume(BlockDevice& device) : device_(device) {
  if (device_.size() < 512) notFat();
  device_.read(0, boot_.data(), boot_.size());
  const BootFacts facts = parseBootSector(boot_.data(), device_.size());
  geometry_ = facts.geometry;
  serial_ = facts.serial;
  hasBootLabelField_ = facts.hasLabelField;
  fsInfoSector_ = facts.fsInfoSector;
  backupBootSector_ = facts.backupBootSector;
}

std::uint64_t FatVolume::sectorOffset(std::uint64_t sector) const { return sector * geometry_.bytesPerSector; }

// Data clusters are numbered from 2: with data starting at sector 33 and one sector per cluster,
// cluster 5 lies at sector 36. A smaller number would wrap, so callers pass data clusters only.
std::uint64_t FatVolume::clusterOffset(std::uint32_t cluster) const {
  return sectorOffset(geometry_.firstDataSector + static_cast<std::uint64_t>(cluster - 2) * geometry_.sectorsPerCluster);
}

std::uint32_t FatVolume::clusterBytes() const { return geometry_.bytesPerSector * geometry_.sectorsPerCluster; }

bool FatVolume::isDataCluster(std::uint32_t cluster) const {
  return cluster >= 2 && cluster <= geometry_.clusterCount + 1;
}

// ---------------------------------------------------------------------------
// The FAT (FAT32 chains; free counts for every type)

std::uint32_t FatVolume::fat32Entry(std::uint32_t cluster, std::uint32_t copy) {
  // The value comes back with its reserved top bits, so callers mask it before use.
  std::array<std::uint8_t, 4> raw{};
  device_.read(fatEntryOffset(cluster, copy), raw.data(), raw.size());
  return le32(raw.data());
}

// Entries are taken as 4 bytes wide, which holds for FAT32 only; the copies of the FAT lie one
// after another.
std::uint64_t FatVolume::fatEntryOffset(std::uint32_t cluster, std::uint32_t copy) const {
  return sectorOffset(geometry_.reservedSectors + static_cast<std::uint64_t>(copy) * geometry_.sectorsPerFat) +
         static_cast<std::uint64_t>(cluster) * 4;
}

// Writes the entry in every copy of the FAT, so that the copies agree on it.
void FatVolume::setFat32Entry(std::uint32_t cluster, std::uint32_t value) {
  for (std::uint32_t copy = 0; copy < geometry_.fatCount; ++copy) {
    // The top four bits are reserved and kept as they are.
    const std::uint32_t old = fat32Entry(cluster, copy);
    std::array<std::uint8_t, 4> raw{};
    putLe32(raw.data(), (old & ~kFat32Mask) | (value & kFat32Mask));
    device_.write(fatEntryOffset(cluster, copy), raw.data(), raw.size());
  }
}

// Goes through clusters 2 to count + 1 in the first copy of the FAT, in rising order.
void FatVolume::scanFat(const std::function<bool(std::uint32_t cluster, std::uint32_t value)>& visit) {
  const FatGeometry& g = geometry_;
  const std::uint64_t fatStart = sectorOffset(g.reservedSectors);
  const std::uint32_t last = g.clusterCount + 1;
  if (g.type == FatType::Fat12) {
    // 12-bit entries straddle sectors; the whole FAT is at most 6 KiB.
    std::vector<std::uint8_t> fat((static_cast<std::size_t>(last) + 1) * 3 / 2 + 1);
    device_.read(fatStart, fat.data(), fat.size());
    for (std::uint32_t c = 2; c <= last; ++c) {
      // Two entries share three bytes. Cluster 2 starts at byte 3 and takes the low 12 bits of the
      // pair there; cluster 3 starts at byte 4 and takes the high 12.
      const std::size_t at = static_cast<std::size_t>(c) * 3 / 2;
      const std::uint32_t pair = le16(fat.data() + at);
      if (!visit(c, (c & 1) != 0 ? pair >> 4 : pair & 0xFFF)) return;
    }
    return;
  }
  const std::uint32_t width = g.type == FatType::Fat16 ? 2 : 4;
  // Reading in chunks keeps memory bounded on a large FAT: 32 KiB at a time for FAT16, 64 KiB for
  // FAT32.
  constexpr std::uint32_t kChunkEntries = 16384;
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kChunkEntries) * width);
  for (std::uint32_t first = 2; first <= last;) {
    const std::uint32_t n = std::min(kChunkEntries, last - first + 1);
    device_.read(fatStart + static_cast<std::uint64_t>(first) * width, chunk.data(), static_cast<std::size_t>(n) * width);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* p = chunk.data() + static_cast<std::size_t>(i) * width;
      const std::uint32_t value = width == 2 ? le16(p) : le32(p) & kFat32Mask;
      if (!visit(first + i, value)) return;
    }
    first += n;
  }
}

// Counts zero entries over the whole FAT and does not use the count stored in the FSInfo sector.
std::uint32_t FatVolume::freeClusters() {
  std::uint32_t free = 0;
  scanFat([&](std::uint32_t, std::uint32_t value) {
    if (value == 0) ++free;
    return true;
  });
  return free;
}

// ---------------------------------------------------------------------------
// The root directory

std::vector<std::uint32_t> FatVolume::rootChain() {
  std::vector<std::uint32_t> chain;
  // Sized count + 2 so that the highest cluster number is a valid index; the range test comes
  // before the lookup for the same reason.
  std::vector<bool> seen(static_cast<std::size_t>(geometry_.clusterCount) + 2, false);
  std::uint32_t cluster = geometry_.rootCluster;
  for (;;) {
    if (!isDataCluster(cluster) || seen[cluster]) notFat();  // a chain out of the volume, or a loop
    seen[cluster] = true;
    chain.push_back(cluster);
    const std::uint32_t next = fat32Entry(cluster, 0) & kFat32Mask;
    // Any value from 0x0FFFFFF8 up ends a chain. A free entry or a bad-cluster mark goes round the
    // loop and fails the range test there.
    if (next >= 0x0FFFFFF8) return chain;
    cluster = next;
  }
}

// Hands each slot to the visitor with its offset on the device, so that it can be written back
// later. The entry pointer leads into a reused buffer and is good only during the call. The walk
// does not stop at the end mark by itself; the visitors decide that.
void FatVolume::forEachRootSlot(const std::function<bool(std::uint64_t offset, std::uint8_t* entry)>& visit) {
  const auto visitRegion = [&](std::uint64_t start, std::uint64_t bytes, std::vector<std::uint8_t>& buffer) {
    buffer.resize(static_cast<std::size_t>(bytes));
    device_.read(start, buffer.data(), buffer.size());
    for (std::size_t at = 0; at + kEntrySize <= buffer.size(); at += kEntrySize)
      if (!visit(start + at, buffer.data() + at)) return false;
    return true;
  };
  std::vector<std::uint8_t> buffer;
  if (geometry_.type != FatType::Fat32) {
    visitRegion(sectorOffset(geometry_.firstRootSector), static_cast<std::uint64_t>(geometry_.rootEntryCount) * kEntrySize,
                buffer);
    return;
  }
  // The whole chain is checked before the first visit, so a broken one raises before a visitor has
  // seen anything.
  for (std::uint32_t cluster : rootChain())
    if (!visitRegion(clusterOffset(cluster), clusterBytes(), buffer)) return;
}

std::vector<DirectoryEntry> FatVolume::rootEntries() {
  std::vector<DirectoryEntry> entries;
  forEachRootSlot([&](std::uint64_t, std::uint8_t* e) {
    // A first byte of 0 ends the directory, and whatever follows it is stale.
    if (e[0] == 0x00) return false;
    const std::uint8_t attributes = e[11];
    if (e[0] == kDeleted || isLongName(attributes)) return true;
    // Subdirectories pass this test and are listed with the files.
    if ((attributes & (attribute::VolumeLabel | attribute::Hidden | attribute::System)) != 0) return true;
    entries.push_back(DirectoryEntry{trimmedField(e, 8), trimmedField(e + 8, 3), attributes});
    return true;
  });
  return entries;
}

DirectoryListing FatVolume::rootListing() {
  DirectoryListing listing;
  listing.entries = rootEntries();
  listing.bytesPerSector = geometry_.bytesPerSector;
  listing.sectorsPerCluster = geometry_.sectorsPerCluster;
  listing.freeClusters = freeClusters();
  return listing;
}

namespace {

VolumeLabel labelOfEntry(const std::uint8_t* e) {
  // The raw form keeps all 11 bytes with their padding; only the copy loses its trailing spaces.
  Text raw(reinterpret_cast<const char*>(e), 11);
  if (static_cast<unsigned char>(raw[0]) == 0x05) raw[0] = static_cast<char>(kDeleted);
  Text trimmed = raw;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  return VolumeLabel{raw, trimmed};
}

}  // namespace

// The first label entry in the root decides; the boot sector's copy is not consulted.
std::optional<VolumeLabel> FatVolume::label() {
  std::optional<VolumeLabel> found;
  forEachRootSlot([&](std::uint64_t, std::uint8_t* e) {
    if (e[0] == 0x00) return false;
    if (e[0] == kDeleted || !isLabelEntry(e[11])) return true;
    found = labelOfEntry(e);
    return false;
  });
  return found;
}

// ---------------------------------------------------------------------------
// Writing the label

FatVolume::RootScan FatVolume::scanRootForLabel() {
  // One pass collects the label entry if there is one, the first slot that can be reused, and
  // whether stale bytes follow the end mark. A label ends the search, since it will be rewritten
  // where it is.
  RootScan scan;
  bool atEnd = false;
  forEachRootSlot([&](std::uint64_t offset, std::uint8_t* e) {
    if (atEnd) {
      if (e[0] != 0x00) scan.staleAfterEnd = offset;
      return false;
    }
    if (e[0] == 0x00) {
      // A deleted slot found earlier will take the label, so the end mark stays put and the slot
      // after it does not matter.
      if (scan.freeSlot) return false;
      scan.freeSlot = offset;
      atEnd = true;  // the slot after it tells whether the end must be kept
      return true;
    }
    if (e[0] == kDeleted) {
      if (!scan.freeSlot) scan.freeSlot = offset;
      return true;
    }
    if (isLabelEntry(e[11])) {
      scan.labelSlot = offset;
      std::memcpy(scan.labelEntry.data(), e, kEntrySize);
      return false;
    }
    return true;
  });
  if (scan.labelSlot) scan.staleAfterEnd.reset();
  return scan;
}

std::uint64_t FatVolume::growRoot() {
  // Walking the chain first means that a damaged root raises before anything is written.
  const std::vector<std::uint32_t> chain = rootChain();
  std::optional<std::uint32_t> fresh;
  scanFat([&](std::uint32_t cluster, std::uint32_t value) {
    if (value != 0) return true;
    fresh = cluster;
    return false;
  });
  if (!fresh) raiseError(err::DiskFull);
  // Zero the cluster first, so the directory never reaches stale bytes.
  const std::vector<std::uint8_t> zeros(clusterBytes(), 0);
  device_.write(clusterOffset(*fresh), zeros.data(), zeros.size());
  // The new cluster is marked as the end of the chain before the old tail points to it. A stop
  // between the two writes leaves an unused cluster, not a root that runs into a free entry.
  setFat32Entry(*fresh, kFat32EndOfChain);
  setFat32Entry(chain.back(), *fresh);
  noteClusterTaken(*fresh);
  return clusterOffset(*fresh);
}

// Keeps the FSInfo sector's free count and next-free hint true after a
// cluster has been taken.
void FatVolume::noteClusterTaken(std::uint32_t cluster) {
  // Sector 0 or one beyond the reserved area means that there is no FSInfo sector to update.
  if (fsInfoSector_ == 0 || fsInfoSector_ >= geometry_.reservedSectors) return;
  std::array<std::uint8_t, 512> info{};
  const std::uint64_t at = sectorOffset(fsInfoSector_);
  device_.read(at, info.data(), info.size());
  // Without both marks the sector is left as it is, since it may hold something else.
  if (le32(info.data()) != 0x41615252 || le32(info.data() + 484) != 0x61417272) return;
  const std::uint32_t free = le32(info.data() + 488);
  // 0xFFFFFFFF means that the count is unknown and stays so; a count of 0 is not lowered, as it
  // would wrap.
  if (free != 0xFFFFFFFF && free > 0) putLe32(info.data() + 488, free - 1);
  putLe32(info.data() + 492, cluster);
  device_.write(at, info.data(), info.size());
}

// Changes just the 11 label bytes on the device and returns the whole sector as it should now
// read, for verifyLabel to compare. Returns nullopt, with nothing written, when this sector has no
// label field.
std::optional<FatVolume::BootSector> FatVolume::writeBootLabel(std::uint64_t bootOffset, const std::uint8_t* padded) {
  const std::size_t signatureAt = geometry_.type == FatType::Fat32 ? 0x42 : 0x26;
  // The boot sector itself was read when the volume was opened.
  BootSector boot = boot_;
  if (bootOffset != 0) device_.read(bootOffset, boot.data(), boot.size());
  if (boot[signatureAt] != 0x29) return std::nullopt;
  device_.write(bootOffset + signatureAt + 5, padded, 11);
  std::memcpy(boot.data() + signatureAt + 5, padded, 11);
  // Keeps the copy in memory in step, because a later label write starts from it.
  if (bootOffset == 0) boot_ = boot;
  return boot;
}

// What the flush left on the medium: the label entry and every boot sector
// that was written, read back past the cache and compared byte for byte. A
// floppy that takes a write badly tells it here, not at the next reading.
void FatVolume::verifyLabel(std::uint64_t slot, const std::uint8_t* entry,
                            const std::vector<std::pair<std::uint64_t, BootSector>>& boots) {
  std::array<std::uint8_t, kEntrySize> entryBack{};
  device_.readFromMedium(slot, entryBack.data(), entryBack.size());
  bool same = std::memcmp(entryBack.data(), entry, kEntrySize) == 0;
  for (const auto& [offset, expected] : boots) {
    BootSector back{};
    device_.readFromMedium(offset, back.data(), back.size());
    same = same && back == expected;
  }
  if (!same) raiseError(diskFailure(DiskTrouble::Mismatch, DiskStep::Verify));
}

// Replaces the label entry or makes a new one, then updates the boot sector copies. The label is
// checked before the first write, so a bad name leaves the disk untouched.
void FatVolume::writeLabel(const Text& label, std::time_t when,
                           const std::function<void(const std::optional<VolumeLabel>&)>& carried) {
  // One pass over the root finds the label entry (what the disk carried)
  // and where a new one would go.
  const RootScan scan = scanRootForLabel();
  // Called before the checks and writes, so the caller learns the old label even if the rest
  // fails.
  if (carried) carried(scan.labelSlot ? std::optional(labelOfEntry(scan.labelEntry.data())) : std::nullopt);
  const CheckedLabel checked = checkVolumeLabel(label);
  if (checked.problem != LabelProblem::None) raiseError(err::BadFileName);
  std::array<std::uint8_t, 11> padded{};
  padded.fill(' ');
  // Fits because checkVolumeLabel refuses more than 11 characters; the rest stays padded with
  // spaces.
  std::memcpy(padded.data(), checked.label.data(), checked.label.size());

  std::optional<std::uint64_t> slot = scan.labelSlot ? scan.labelSlot : scan.freeSlot;
  if (!slot) {
    // The root of FAT12 and FAT16 has a fixed size, so a full one cannot take a new label.
    if (geometry_.type != FatType::Fat32) raiseError(err::TooManyFiles);
    slot = growRoot();
  }

  std::array<std::uint8_t, kEntrySize> entry{};
  if (scan.labelSlot) {
    // Starting from the old entry keeps the bytes that are not rewritten below.
    entry = scan.labelEntry;
  } else {
    entry[11] = attribute::VolumeLabel;
  }
  // Taking the end-of-directory slot moves the end one slot on; on a damaged
  // root the bytes there are stale and must not turn into entries.
  if (scan.staleAfterEnd && slot == scan.freeSlot) {
    // The new end mark is written before the label takes the old one's place, so at no moment do
    // stale slots follow a used one.
    const std::uint8_t end = 0x00;
    device_.write(*scan.staleAfterEnd, &end, 1);
  }
  std::memcpy(entry.data(), padded.data(), padded.size());
  // This changes the directory entry alone; the boot sectors get the padded label with its 0xE5.
  if (entry[0] == kDeleted) entry[0] = 0x05;  // 0xE5 in the first place would mark the entry deleted
  stampEntry(entry.data(), when);
  device_.write(*slot, entry.data(), entry.size());

  // The boot sector's copy of the label, which fsck.fat compares, and the
  // FAT32 backup boot sector's.
  std::vector<std::pair<std::uint64_t, BootSector>> boots;
  if (hasBootLabelField_) {
    if (auto boot = writeBootLabel(0, padded.data())) boots.emplace_back(0, *boot);
    // A backup sector number of 0 or one outside the reserved area is ignored, so no write lands
    // in the FAT or the data.
    if (geometry_.type == FatType::Fat32 && backupBootSector_ != 0 && backupBootSector_ < geometry_.reservedSectors) {
      const std::uint64_t backup = sectorOffset(backupBootSector_);
      if (auto boot = writeBootLabel(backup, padded.data())) boots.emplace_back(backup, *boot);
    }
  }
  // The flush must come before the comparison, which reads the medium and not the cache.
  device_.flush();
  verifyLabel(*slot, entry.data(), boots);
}

// ---------------------------------------------------------------------------

CheckedLabel checkVolumeLabel(const Text& typed) {
  // Trailing spaces go before the length is checked, so 11 characters followed by spaces still
  // pass, and a label of spaces alone counts as empty.
  Text label = upperCase(typed);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  if (label.empty()) return {LabelProblem::Empty, {}};
  if (label.size() > 11) return {LabelProblem::TooLong, {}};
  static constexpr std::string_view kForbidden = "*?.,;:/\\|+=<>[]\"";
  // A leading space is refused and not trimmed.
  if (label[0] == ' ') return {LabelProblem::BadCharacter, {}};
  for (char c : label) {
    // Without the cast, a byte from 0x80 up could be negative where char is signed, and the test
    // for control characters would refuse it.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || kForbidden.find(c) != std::string_view::npos) return {LabelProblem::BadCharacter, {}};
  }
  return {LabelProblem::None, label};
}

}  // namespace vs
