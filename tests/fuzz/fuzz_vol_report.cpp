// The VOL report reader: whatever the report file holds, the label is either
// nothing or exactly the 11 characters at 25..35 of a 37- or 73-byte report.

#include <cstddef>
#include <cstdint>

#include "inspect/vol_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vs::Text report(reinterpret_cast<const char*>(data), size);
  const vs::Text label = vs::volumeLabelFromReport(report);
  const bool accepted = size == 37 || size == 73;
  if (accepted ? label != report.substr(24, 11) : !label.empty()) __builtin_trap();
  return 0;
}
