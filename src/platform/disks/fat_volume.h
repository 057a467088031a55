#pragma once
// A FAT12, FAT16 or FAT32 volume on a block device: its root directory, free
// space, volume label and serial number, and writing the label.
//
// Every boot sector field is checked before it is used, so whatever the
// bytes on the disk say, nothing is read or written outside the volume. A
// disk that holds no FAT file system raises 72; I/O failures are those of
// the block device.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/disks/block_device.h"
#include "platform/disks/drives.h"
#include "platform/text.h"

namespace vs {

enum class FatType { Fat12, Fat16, Fat32 };

// The geometry the boot sector describes, after validation.
struct FatGeometry {
  FatType type = FatType::Fat12;
  std::uint32_t bytesPerSector = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t reservedSectors = 0;
  std::uint32_t fatCount = 0;
  std::uint32_t sectorsPerFat = 0;
  std::uint32_t rootEntryCount = 0;   // FAT12/16; 0 on FAT32
  std::uint32_t rootCluster = 0;      // FAT32 only
  std::uint32_t totalSectors = 0;
  std::uint32_t firstRootSector = 0;  // FAT12/16
  std::uint32_t firstDataSector = 0;
  std::uint32_t clusterCount = 0;     // data clusters, numbered 2..clusterCount+1
};

struct VolumeLabel {
  Text raw;      // the 11 bytes of the label entry, trailing blanks kept
  Text trimmed;  // the same without trailing blanks
};

class FatVolume {
 public:
  // Reads and validates the boot sector; 72 when it is no FAT boot sector.
  explicit FatVolume(BlockDevice& device);

  const FatGeometry& geometry() const { return geometry_; }
  FatType type() const { return geometry_.type; }

  // Normal files, read-only files and subdirectories of the root directory
  // in directory order; hidden and system entries, the volume label, long
  // names and deleted entries are left out.
  std::vector<DirectoryEntry> rootEntries();
  std::uint32_t freeClusters();
  // The listing of the root with the free-space figures.
  DirectoryListing rootListing();

  // The label entry of the root directory, as DOS and blkid read it.
  std::optional<VolumeLabel> label();
  // The serial number of the extended boot record, when it has one.
  std::optional<std::uint32_t> serialNumber() const { return serial_; }

  // Writes the label (1..11 characters, as checkVolumeLabel gives it) into
  // the root's label entry (or the first free entry; on FAT32 the root grows
  // when full) and into the boot sector's label field, stamps the entry with
  // `when` (local time), flushes, and reads both back from the medium (past
  // the cache): a difference raises 57, a DiskFailure of Mismatch, which
  // the user is asked about as a data error. A full FAT12/16 root directory raises 67
  // "Too many files" and nothing is written; a full FAT32 disk raises 61; a
  // text that is no volume label raises 64. `carried`, when given, is told
  // the label the disk carried, as label() gives it, once the root has
  // been read.
  void writeLabel(const Text& label, std::time_t when,
                  const std::function<void(const std::optional<VolumeLabel>&)>& carried = {});

 private:
  std::uint64_t sectorOffset(std::uint64_t sector) const;
  std::uint64_t clusterOffset(std::uint32_t cluster) const;
  std::uint32_t clusterBytes() const;
  bool isDataCluster(std::uint32_t cluster) const;
  std::uint64_t fatEntryOffset(std::uint32_t cluster, std::uint32_t copy) const;
  std::uint32_t fat32Entry(std::uint32_t cluster, std::uint32_t copy);
  void setFat32Entry(std::uint32_t cluster, std::uint32_t value);
  // Visits the FAT entries of clusters 2.. in order until visit says stop.
  void scanFat(const std::function<bool(std::uint32_t cluster, std::uint32_t value)>& visit);
  // The FAT32 root's clusters; 72 for a chain that leaves the volume or loops.
  std::vector<std::uint32_t> rootChain();
  // Visits every 32-byte slot of the root in order, with its device offset,
  // until visit says stop.
  void forEachRootSlot(const std::function<bool(std::uint64_t offset, std::uint8_t* entry)>& visit);
  // What a label write needs of the root, in one pass: the label entry,
  // else the first free slot; when that is the end of the directory, the
  // slot after it if it holds stale bytes.
  struct RootScan {
    std::optional<std::uint64_t> labelSlot;
    std::array<std::uint8_t, 32> labelEntry{};
    std::optional<std::uint64_t> freeSlot;
    std::optional<std::uint64_t> staleAfterEnd;
  };
  RootScan scanRootForLabel();
  // Adds a zeroed cluster to the FAT32 root; the offset of its first slot.
  std::uint64_t growRoot();
  void noteClusterTaken(std::uint32_t cluster);
  using BootSector = std::array<std::uint8_t, 512>;
  // Writes the label into the boot sector at bootOffset when it has the
  // field; the sector as it should now be on the disk.
  std::optional<BootSector> writeBootLabel(std::uint64_t bootOffset, const std::uint8_t* padded);
  void verifyLabel(std::uint64_t slot, const std::uint8_t* entry,
                   const std::vector<std::pair<std::uint64_t, BootSector>>& boots);

  BlockDevice& device_;
  BootSector boot_{};  // as read when the volume was opened, and as written since
  FatGeometry geometry_;
  std::optional<std::uint32_t> serial_;
  bool hasBootLabelField_ = false;
  std::uint32_t fsInfoSector_ = 0;
  std::uint32_t backupBootSector_ = 0;
};

// What may be a volume label. Lower case letters are upper-cased; control
// characters and * ? . , ; : / \ | + = < > [ ] " are refused, as is a label
// of more than 11 characters or none at all.
enum class LabelProblem { None, Empty, TooLong, BadCharacter };
struct CheckedLabel {
  LabelProblem problem = LabelProblem::None;
  Text label;  // upper case, 1..11 characters, when problem is None
};
CheckedLabel checkVolumeLabel(const Text& typed);

}  // namespace vs
