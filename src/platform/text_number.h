#pragma once
// Text and number operations the label formation rests on.

#include <cstdint>

#include "platform/text.h"

namespace vs {

// The number read from the front of a text (blanks skipped, "&H"/"&O"
// integers, decimals with exponent, type marks); raises 13 or 6. An "&"
// integer with more than 32 bits keeps its low 32 bits.
double numericValue(const Text& text);
// The nearest 16-bit integer, halves to even; raises 6 out of range.
std::int16_t toCounter(double x);
// " 12", " 0", "-32768".
Text signedDecimal(std::int16_t n);
// Removes the blanks (code 32) at the front.
Text trimLeadingBlanks(const Text& text);
// Overwrites target in place from the 1-based position; raises 5 on a bad
// position or count, leaving target unchanged.
void spliceText(Text& target, int position, int count, const Text& source);

}  // namespace vs
