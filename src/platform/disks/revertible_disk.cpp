/*
 * Keeps an undo log over a block device: write() appends the replaced bytes to kept_, and
 * putBack() replays that log backwards, flushes, then checks the medium against the state before
 * the first write.
 */
#include "platform/disks/revertible_disk.h"

#include <algorithm>

namespace vs {

void RevertibleDisk::write(std::uint64_t offset, const void* from, std::size_t count) {
  Kept kept{offset, std::vector<std::uint8_t>(count)};
  disk_.read(offset, kept.bytes.data(), count);
  // Logged before the device is written, so a write that fails halfway is already covered by
  // putBack().
  kept_.push_back(std::move(kept));
  disk_.write(offset, from, count);
}

DiskLeft RevertibleDisk::putBack() noexcept {
  if (kept_.empty()) return DiskLeft::Untouched;
  try {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) disk_.write(it->offset, it->bytes.data(), it->bytes.size());
    disk_.flush();
    for (std::size_t k = 0; k < kept_.size(); ++k) {
      // Where an earlier write had already replaced some of these bytes,
      // the disk held what that write kept.
      std::vector<std::uint8_t> before = kept_[k].bytes;
      const std::uint64_t start = kept_[k].offset, end = start + before.size();
      // Runs from the newest earlier write to the oldest, so the oldest bytes win: three writes to
      // one sector that replaced X, Y and Z give X for each.
      for (std::size_t j = k; j-- > 0;) {
        const Kept& earlier = kept_[j];
        const std::uint64_t from = std::max(start, earlier.offset);
        const std::uint64_t to = std::min(end, earlier.offset + earlier.bytes.size());
        for (std::uint64_t at = from; at < to; ++at) before[at - start] = earlier.bytes[at - earlier.offset];
      }
      std::vector<std::uint8_t> back(before.size());
      disk_.readFromMedium(start, back.data(), back.size());
      if (back != before) return DiskLeft::Damaged;
    }
  } catch (...) {
    return DiskLeft::Damaged;
  }
  return DiskLeft::PutBack;
}

}  // namespace vs
