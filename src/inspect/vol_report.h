#pragma once
// Reading the label out of the command interpreter's VOL report.

#include "platform/text.h"

namespace vs {

// The two report lengths read: the label line alone, and the label line
// with the serial-number line.
inline constexpr int kShortVolReport = 37;
inline constexpr int kLongVolReport = 73;

// The report is trusted only in its two known lengths (37 bytes: the label
// line; 73 bytes: the label line and the serial-number line); the label
// stands at characters 25 to 35. "" for a report of any other length.
Text volumeLabelFromReport(const Text& report);

}  // namespace vs
