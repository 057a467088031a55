#pragma once
// The bytes of a disk: an image file or block device that a drive is mapped
// to, or a block of memory (tests, fuzzing).
//
// Every failure is raised as the error number of a hardware-level disk
// failure: 68 drive unit not recognised, 71 not ready, 70 write-protected or
// in use, 57 any other read or write failure. Those of images and block
// devices are DiskFailures, which also say what Linux reported.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "platform/disks/file_identity.h"

namespace vs {

enum class DeviceAccess { ReadOnly, ReadWrite };

class BlockDevice {
 public:
  virtual ~BlockDevice() = default;
  // Size in bytes of the whole disk.
  virtual std::uint64_t size() const = 0;
  // Exactly `count` bytes at `offset`; 57 on a short read or beyond the end.
  virtual void read(std::uint64_t offset, void* into, std::size_t count) = 0;
  // 70 when the device was opened read-only or is write-protected.
  virtual void write(std::uint64_t offset, const void* from, std::size_t count) = 0;
  // Makes every write durable (fdatasync); 57 when that fails.
  virtual void flush() = 0;
  // The path of what was opened, as the system names it (the image a link
  // led to, the device behind /dev/disk/by-id/...); empty when unknown.
  virtual std::string openedPath() const { return {}; }
  // Like read, but from the medium itself, past any cache that holds what
  // was just written: what a write left on the disk. The default reads as
  // read does, which is what an image file's page cache gives anyway.
  virtual void readFromMedium(std::uint64_t offset, void* into, std::size_t count) { read(offset, into, count); }
  // True once readFromMedium on a block device had to read through the
  // cache: the device refused a direct read (O_DIRECT), so what was read
  // back may be what was written rather than what the disk holds.
  virtual bool readBackFromCacheOnly() const { return false; }
};

// Where a drive's disk lives. A default device is one the program assumed
// (/dev/fd0, /dev/fd1) rather than one the user named: when it is missing
// the drive unit does not exist (68), while a named image that is missing
// is a drive without a disk (71).
struct DeviceLocation {
  std::string path;
  bool isDefaultDevice = false;
  // The drive holds no disk at all (a stack of images that has run out):
  // not ready (71), and nothing is opened.
  bool noDisk = false;
  // An image of a stack, as the folder's scan found it. The path is then
  // opened without following a link, and what opened must be that very
  // regular file: anything put in its place since (a link, another file, a
  // device) is refused as a missing disk (71), never written through. One
  // whose file is not known must still be a regular file, not a link.
  std::optional<FileIdentity> image = std::nullopt;
};

// Opens the file or block device. The path is first held without opening
// what it names (O_PATH) and judged on that descriptor; only a regular file
// or a block device is then opened, through the descriptor, so that the
// file judged is the file opened, and a FIFO, a terminal or a tape is never
// opened at all. For writing, an image file whose mode has no write bit is
// write-protected (70, also for root), and a block device is opened
// exclusively so that nothing is written under a mounted file system
// (busy: 70). The disk is locked (flock) while it is open: exclusively for
// writing, shared for reading; a disk locked otherwise is busy (70).
std::unique_ptr<BlockDevice> openBlockDevice(const DeviceLocation& where, DeviceAccess access);

// An image of a stack as the scan found it: opened only when the path
// names that regular file itself (see DeviceLocation::image). Also for
// reading the images of a stack one after another.
std::unique_ptr<BlockDevice> openStackImage(const std::string& path, const FileIdentity& image, DeviceAccess access);

// The file held by `held` (an O_PATH descriptor of `path`, judged by the
// caller as `judged`), opened with open(2)'s `flags`. Through /proc the open
// reaches that very file, whatever its path names by now. Without a /proc
// the path is opened again, without waiting (a FIFO put there since), and
// kept only when it is the same file; anything else fails as gone (ENOENT).
// -1 with errno on failure.
int reopenJudged(int held, const struct stat& judged, const std::string& path, int flags);

// The disk behind a descriptor opened read-only by the caller (which has
// checked what it is), `size` bytes long; the device owns and closes it.
std::unique_ptr<BlockDevice> readOnlyDeviceOn(int fd, std::uint64_t size, bool isBlock);

// A disk held in memory; writes change `bytes`.
class MemoryBlockDevice : public BlockDevice {
 public:
  explicit MemoryBlockDevice(std::vector<std::uint8_t> bytes, bool writeProtected = false)
      : bytes_(std::move(bytes)), writeProtected_(writeProtected) {}
  std::uint64_t size() const override { return bytes_.size(); }
  void read(std::uint64_t offset, void* into, std::size_t count) override;
  void write(std::uint64_t offset, const void* from, std::size_t count) override;
  void flush() override { ++flushes_; }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  int flushes() const { return flushes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool writeProtected_;
  int flushes_ = 0;
};

}  // namespace vs
