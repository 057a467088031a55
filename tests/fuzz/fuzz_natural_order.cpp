// The order of a stack's images must be a total order whatever the names,
// or sorting a folder could misbehave. The input is three names separated
// by NUL bytes (a file name never holds one).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disks/natural_order.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view names[3];
  for (auto& name : names) {
    const auto end = input.find('\0');
    name = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  for (const auto& a : names)
    for (const auto& b : names) {
      const int ab = sign(vs::naturalCompare(a, b));
      if (ab != -sign(vs::naturalCompare(b, a)) || (ab == 0) != (a == b)) __builtin_trap();
      for (const auto& c : names)
        if (ab < 0 && vs::naturalCompare(b, c) < 0 && vs::naturalCompare(a, c) >= 0) __builtin_trap();
    }
  return 0;
}
