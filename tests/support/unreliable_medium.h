#pragma once
// A disk whose medium may not keep what is written, behind a cache that
// does: read() gives what the writes left in the cache, readFromMedium()
// what reached the disk. While it fails, a write changes only the cache, as
// a worn floppy does behind the kernel's cache; the fault can be taken away.
//
// It can also raise I/O errors (57) at counted calls: the nth write from
// now on, the nth flush, the nth read back from the medium, once or from
// then on. A write that fails so has put its first half on the medium, as
// a write cut short by a bad sector may.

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

  // Which calls of a kind raise an I/O error: the `first`th from now on
  // (1-based; 0: none), and, when `onward`, every one after it.
  struct Fault {
    int first = 0;
    bool onward = false;
  };
  void failWrite(Fault fault) { writeFault_ = {fault, 0}; }
  void failFlush(Fault fault) { flushFault_ = {fault, 0}; }
  void failReadBack(Fault fault) { readBackFault_ = {fault, 0}; }

  std::uint64_t size() const override { return cache_.size(); }
  void read(std::uint64_t offset, void* into, std::size_t count) override { copy(cache_, offset, into, count); }
  void readFromMedium(std::uint64_t offset, void* into, std::size_t count) override {
    if (readBackFault_.strikes()) raiseError(err::DeviceIoError);
    copy(medium_, offset, into, count);
  }
  void write(std::uint64_t offset, const void* from, std::size_t count) override {
    if (offset > cache_.size() || count > cache_.size() - offset) raiseError(err::DeviceIoError);
    if (writeFault_.strikes()) {
      std::memcpy(cache_.data() + offset, from, count / 2);
      std::memcpy(medium_.data() + offset, from, count / 2);
      raiseError(err::DeviceIoError);
    }
    std::memcpy(cache_.data() + offset, from, count);
    if (!failing_) std::memcpy(medium_.data() + offset, from, count);
  }
  void flush() override {
    if (flushFault_.strikes()) raiseError(err::DeviceIoError);
  }

  const std::vector<std::uint8_t>& medium() const { return medium_; }

 private:
  static void copy(const std::vector<std::uint8_t>& from, std::uint64_t offset, void* into, std::size_t count) {
    if (offset > from.size() || count > from.size() - offset) raiseError(err::DeviceIoError);
    std::memcpy(into, from.data() + offset, count);
  }

  struct Counted {
    Fault fault;
    int calls = 0;
    bool strikes() {
      ++calls;
      return fault.first > 0 && (calls == fault.first || (fault.onward && calls > fault.first));
    }
  };

  std::vector<std::uint8_t> cache_;
  std::vector<std::uint8_t> medium_;
  bool failing_ = false;
  Counted writeFault_, flushFault_, readBackFault_;
};

}  // namespace vs::testing
