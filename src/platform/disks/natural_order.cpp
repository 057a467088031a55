#include "platform/disks/natural_order.h"

#include <cstddef>

namespace vs {
namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char folded(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
int sign(bool less) { return less ? -1 : 1; }

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
  // The first difference that does not count as one: it decides only when
  // the names are alike to the end.
  int tie = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (isDigit(ca) && isDigit(cb)) {
      // Compared as digit strings, so a run of any length has its value.
      std::size_t zerosA = 0, zerosB = 0;
      while (i + zerosA < a.size() && a[i + zerosA] == '0') ++zerosA;
      while (j + zerosB < b.size() && b[j + zerosB] == '0') ++zerosB;
      std::size_t endA = i + zerosA, endB = j + zerosB;
      while (endA < a.size() && isDigit(static_cast<unsigned char>(a[endA]))) ++endA;
      while (endB < b.size() && isDigit(static_cast<unsigned char>(b[endB]))) ++endB;
      const std::size_t lengthA = endA - i - zerosA, lengthB = endB - j - zerosB;
      if (lengthA != lengthB) return sign(lengthA < lengthB);
      const int digits = a.substr(i + zerosA, lengthA).compare(b.substr(j + zerosB, lengthB));
      if (digits != 0) return digits;
      if (tie == 0 && zerosA != zerosB) tie = sign(zerosA < zerosB);
      i = endA;
      j = endB;
      continue;
    }
    // A digit against anything else falls here too: every digit lies on the
    // same side of a byte that is no digit, so numbers sort consistently.
    if (folded(ca) != folded(cb)) return sign(folded(ca) < folded(cb));
    if (tie == 0 && ca != cb) tie = sign(ca < cb);
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return sign(i == a.size());
  return tie;
}

}  // namespace vs
