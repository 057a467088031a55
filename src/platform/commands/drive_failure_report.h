#pragma once
// What the bundled commands say when a drive fails: first one plain line
// that names the cause on this machine and what to do ("/dev/sdb is mounted
// on /media/u/DISK: unmount it first (...)"), then DOS's own message
// ("Sharing violation writing drive A"), then, but for a drive that does
// not exist, DOS's question.
//
// The cause comes from what the failure carries (a DiskFailure says what
// Linux reported, in which step) and from where the drive's mapping came
// from (DriveOrigin); a few facts only the machine knows now (where a busy
// device is mounted) are looked up when the failure is met.

#include <optional>
#include <string>
#include <vector>

#include "platform/commands/hard_error_prompt.h"
#include "platform/disks/disk_failure.h"
#include "platform/disks/drive_map.h"
#include "platform/text.h"

namespace vs {

// DOS's messages for a failed disk operation.
enum class DosError {
  WriteProtect,      // "Write protect error"
  NotReady,          // "Not ready"
  GeneralFailure,    // "General failure"
  SharingViolation,  // "Sharing violation"
  LockViolation,     // "Lock violation"
  DataError,         // "Data error"
  SectorNotFound,    // "Sector not found"
  WriteFault,        // "Write fault error"
  UnknownMedia,      // "Unknown media type"
  InvalidDrive,      // "Invalid drive specification": no question follows
};

// "Sharing violation reading drive A", "Invalid drive specification", ...
Text dosErrorMessage(DosError error, DiskAccess access, char drive);

// What a cause line is made of, as found when the failure was met.
struct DriveFacts {
  char letter = 'A';
  DriveOrigin origin;
  std::optional<std::string> path;  // the disk's path; nullopt: the drive stands for nothing
  bool isBlockDevice = false;
  bool isFolder = false;
  std::vector<std::string> mountPoints;  // of a block device, decoded
  std::string deviceNode;                // a block device's own path when `path` is a link to it; else ""
  Text user;                             // "user u", or "uid 1000"
};

// The facts of the drive (either case) in this process: its mapping, what
// its path is now, and who this user is. The user's name comes from USER
// or LOGNAME (the bundled commands are linked statically and cannot ask
// NSS); a name that cannot be this user (root for another uid, or another
// name for uid 0) gives way to the number.
DriveFacts lookUpDriveFacts(char letter);

struct DriveFailureReport {
  // The cause alone, in the rows the layout leaves it above DOS's message
  // (one when it shares that row), joined by CR LF; "" for none.
  Text cause;
  // What stands before the question, in the layout's rows: the cause and
  // DOS's message, or both in one row, or, where room is short, the cause
  // alone in the message's row.
  Text lines;
  DosError error = DosError::GeneralFailure;
  DiskAccess access = DiskAccess::Reading;  // the word of the message
};

// The report of a failure met by an operation that `access`es the drive;
// `disk` is the same failure when it is a DiskFailure. nullopt for
// failures that are not the drive's (a full root directory, a bad label).
std::optional<DriveFailureReport> reportDriveFailure(const DriveFacts& facts, DiskAccess access, const Failure& failure,
                                                     const DiskFailure* disk, CauseLayout layout);

// The line after a label written whose read-back the device let go only
// through the kernel's cache, in the rows of `layout`: "/dev/sdb: label
// written, verified from the cache only (no direct reads)".
Text cacheOnlyVerifyCause(const std::string& device, CauseLayout layout);

// "/home/u/flo...isk0042.img": at most `width` characters, the middle left
// out; the end, which names the file, is kept longer than the start.
std::string elideMiddle(const std::string& text, std::size_t width);
// The same for a path, whose name (after the last "/") is kept whole when
// `width` leaves room for it: "/home/...ppies/disk0042.img".
std::string elidePath(const std::string& path, std::size_t width);

}  // namespace vs
