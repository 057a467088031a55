#pragma once
// A disk whose medium may not keep what is written, behind a cache that
// does: read() gives what the writes left in the cache, readFromMedium()
// what reached the disk. While it fails, a write changes only the cache, as
// a worn floppy does behind the kernel's cache; the fault can be taken away.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/disks/block_device.h"
#include "platform/failure.h"

namespace vs::testing {

class UnreliableMedium : public BlockDevice {
 public:
  explicit UnreliableMedium(std::vector<std::uint8_t> bytes) : cache_(bytes), medium_(std::move(bytes)) {}

  // While true, writes do not reach the medium.
  void failWrites(bool fail) { failing_ = fail; }

  std::uint64_t size() const override { return cache_.size(); }
  void read(std::uint64_t offset, void* into, std::size_t count) override { copy(cache_, offset, into, count); }
  void readFromMedium(std::uint64_t offset, void* into, std::size_t count) override {
    copy(medium_, offset, into, count);
  }
  void write(std::uint64_t offset, const void* from, std::size_t count) override {
    if (offset > cache_.size() || count > cache_.size() - offset) raiseError(err::DeviceIoError);
    std::memcpy(cache_.data() + offset, from, count);
    if (!failing_) std::memcpy(medium_.data() + offset, from, count);
  }
  void flush() override {}

  const std::vector<std::uint8_t>& medium() const { return medium_; }

 private:
  static void copy(const std::vector<std::uint8_t>& from, std::uint64_t offset, void* into, std::size_t count) {
    if (offset > from.size() || count > from.size() - offset) raiseError(err::DeviceIoError);
    std::memcpy(into, from.data() + offset, count);
  }

  std::vector<std::uint8_t> cache_;
  std::vector<std::uint8_t> medium_;
  bool failing_ = false;
};

}  // namespace vs::testing
