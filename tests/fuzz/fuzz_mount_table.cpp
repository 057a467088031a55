// The mountinfo reader and the printing of what it gives: whatever the lines
// hold, a decoded mount point is never longer than its field, and its
// printable form holds printable ASCII only.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/disks/drive_report.h"
#include "platform/disks/mount_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : vs::parseMountInfo(text)) {
    if (entry.mountPoint.empty() || entry.mountPoint.size() > size) __builtin_trap();
    for (const char c : vs::printable(entry.mountPoint))
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) __builtin_trap();
  }
  if (vs::decodeMountField(text).size() > size) __builtin_trap();
  return 0;
}
