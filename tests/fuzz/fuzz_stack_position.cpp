// LASTVOL.POS as read back: whatever the bytes, the parser either refuses
// them or they are exactly what the writer makes of what it read, and a
// drive then starts on an image of its stack or empty.

#include <cstddef>
#include <cstdint>

#include "platform/files/stack_position_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vs::SavedPositions positions;
  std::string why;
  if (!vs::parsePositions(bytes, positions, why)) {
    if (why.empty() || !positions.drives.empty()) __builtin_trap();
    return 0;
  }
  if (vs::formatPositions(positions) != bytes) __builtin_trap();
  const vs::ImageStack stack = vs::ImageStack::ofFolderNames("/f", {"a.img", "b.img", "c.img"});
  for (const char drive : {'A', 'B'}) {
    const vs::StackPosition p = vs::resumePosition(stack, positions.of(drive));
    if (p.count() != stack.size() || p.index() > stack.size()) __builtin_trap();
  }
  return 0;
}
