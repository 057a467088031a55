// numericValue over any text, and toCounter on what it reads. A Failure is
// the program's own refusal; anything else escaping is a fault.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/text_number.h"
#include "platform/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vs::Text text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  try {
    value = vs::numericValue(text);
  } catch (const vs::Failure&) {
    return 0;
  }
  if (!std::isfinite(value)) __builtin_trap();
  try {
    const std::int16_t counter = vs::toCounter(value);
    // The counter's own decimal form reads back as the same number.
    if (vs::numericValue(vs::signedDecimal(counter)) != counter) __builtin_trap();
  } catch (const vs::Failure&) {
  }
  return 0;
}
