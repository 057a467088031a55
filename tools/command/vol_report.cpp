/*
 * Builds the VOL report as one text, with a line saying so when the label is missing but none for
 * a missing serial number.
 */
#include <cstdio>

#include "vol_command.h"

namespace vs {

Text volReport(char drive, const VolumeIdentity& identity) {
  Text report = "\r\n Volume in drive " + Text(1, drive);
  if (identity.label) {
    report += " is " + identity.label->trimmed + "\r\n";
  } else {
    report += " has no label\r\n";
  }
  if (identity.serial) {
    char serial[16];
    // The high half comes first, zero-padded: 0x012B3C4D prints as 012B-3C4D.
    std::snprintf(serial, sizeof serial, "%04X-%04X", static_cast<unsigned>(*identity.serial >> 16),
                  static_cast<unsigned>(*identity.serial & 0xFFFFu));
    report += " Volume Serial Number is " + Text(serial) + "\r\n";
  }
  return report;
}

}  // namespace vs
