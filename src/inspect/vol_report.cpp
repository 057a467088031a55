/*
 * Cuts the 11-character label out of a VOL report of 37 or 73 characters; 24 + 11 = 35 fits both.
 */
#include "inspect/vol_report.h"

namespace vs {

namespace {

constexpr std::size_t kLabelStart = 24;  // 0-based: character 25
constexpr std::size_t kLabelLength = 11;

}  // namespace

Text volumeLabelFromReport(const Text& report) {
  if (report.size() != kShortVolReport && report.size() != kLongVolReport) return Text();
  return report.substr(kLabelStart, kLabelLength);
}

}  // namespace vs
