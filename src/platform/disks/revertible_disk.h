#pragma once
// A disk whose writes can be taken back. Each write first keeps the bytes
// it is about to replace; when a write that spans several places fails
// halfway (an I/O error on the second sector, on the flush, on the
// read-back), putBack() writes the kept bytes back, flushes them and reads
// them back from the medium. Only when all three succeed is the disk as it
// was: anything less, and part of the new bytes may be on it.

#include <cstdint>
#include <vector>

#include "platform/disks/block_device.h"
#include "platform/disks/disk_failure.h"

namespace vs {

class RevertibleDisk : public BlockDevice {
 public:
  explicit RevertibleDisk(BlockDevice& disk) : disk_(disk) {}

  std::uint64_t size() const override { return disk_.size(); }
  void read(std::uint64_t offset, void* into, std::size_t count) override { disk_.read(offset, into, count); }
  void readFromMedium(std::uint64_t offset, void* into, std::size_t count) override {
    disk_.readFromMedium(offset, into, count);
  }
  bool readBackFromCacheOnly() const override { return disk_.readBackFromCacheOnly(); }
  // Keeps the bytes there first; a failure to read them writes nothing.
  void write(std::uint64_t offset, const void* from, std::size_t count) override;
  void flush() override { disk_.flush(); }

  // A write was tried: from then on bytes of it may be on the disk.
  bool written() const { return !kept_.empty(); }
  // Puts the kept bytes back, newest first, flushes and compares what the
  // medium then holds with what it held before; never raises. PutBack
  // when it holds that again, Damaged when it does not or cannot be read.
  DiskLeft putBack() noexcept;

 private:
  struct Kept {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  BlockDevice& disk_;
  std::vector<Kept> kept_;
};

}  // namespace vs
