/*
 * Answers VOL from the arguments: drive C is reported at once with an empty identity, another
 * drive is read first. The arguments are checked before any disk is touched. Refusals go to the
 * terminal port, while the report goes to standard output and so follows a redirection.
 */
#include "vol_command.h"

#include <unistd.h>

#include "platform/commands/command_line.h"
#include "platform/error_trap.h"
#include "platform/failure.h"

namespace vs {

namespace {

constexpr int failureStatus = 1;

// The drive the system calls current: the host file system, which has no
// volume label of its own.
constexpr char currentDrive = 'C';

}  // namespace

int runVol(const std::vector<Text>& arguments, const TerminalPort& terminal) {
  if (arguments.size() > 1) {
    writeAll(terminal.output, "Too many parameters - " + arguments[1] + "\r\n");
    return failureStatus;
  }
  char drive = currentDrive;
  if (!arguments.empty()) {
    const std::optional<char> named = driveSpecification(arguments.front());
    if (!named) {
      writeAll(terminal.output, "Invalid drive specification\r\n");
      return failureStatus;
    }
    drive = *named;
  }
  // VOL without an argument ends here too, since drive still holds C.
  if (drive == currentDrive) {
    writeAll(STDOUT_FILENO, volReport(drive, VolumeIdentity{}));
    return 0;
  }

  VolumeIdentity identity;
  try {
    // The lambda stores what it reads in identity, which is reported only after Done; another
    // outcome returns 1 with no report.
    const DiskOutcome read = withHardErrorRetries(terminal, drive, DiskAccess::Reading,
                                                  [&] { identity = readVolumeIdentity(drive); }, kVolLayout);
    if (read != DiskOutcome::Done) return failureStatus;
  } catch (const Failure& failure) {
    writeAll(terminal.output, ErrorTrap::message(failure.number) + " reading drive " + Text(1, drive) + "\r\n");
    return failureStatus;
  }
  writeAll(STDOUT_FILENO, volReport(drive, identity));
  return 0;
}

}  // namespace vs
