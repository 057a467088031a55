#pragma once
// The interpreter's built-in VOL: reports a drive's volume label and serial
// number.

#include <vector>

#include "platform/disks/disk_drives.h"
#include "platform/commands/hard_error_prompt.h"
#include "platform/text.h"

namespace vs {

// The report exactly as printed: an empty line, the label line (trailing
// blanks of the label dropped) and, when there is one, the serial number
// line; every line ends with CR LF.
Text volReport(char drive, const VolumeIdentity& identity);

// VOL with its arguments (after the name). Output goes to standard output,
// questions to the terminal. Returns the exit status.
int runVol(const std::vector<Text>& arguments, const TerminalPort& terminal);

}  // namespace vs
