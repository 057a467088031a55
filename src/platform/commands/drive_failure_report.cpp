#include "platform/commands/drive_failure_report.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/disks/disk_drives.h"
#include "platform/disks/drive_report.h"
#include "platform/disks/floppy_detection.h"

namespace vs {
namespace {

char upper(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

std::string variableOf(char drive) { return std::string("VOLSTAMP_DRIVE_") + drive; }
std::string optionOf(char drive) { return std::string("-") + static_cast<char>(drive - 'A' + 'a'); }

Text accessWord(DiskAccess access) { return access == DiskAccess::Reading ? "reading" : "writing"; }

// A part of a cause line; paths are the parts that may be cut to fit.
struct Piece {
  std::string text;
  bool isPath = false;
};

Piece path(const std::string& text) { return Piece{printable(text), true}; }

// The pieces joined, the longest paths cut in the middle until the line
// fits (never below a length that still tells the path).
std::string fitted(std::vector<Piece> pieces) {
  constexpr std::size_t kShortestPath = 24;
  const auto length = [&] {
    std::size_t n = 0;
    for (const auto& piece : pieces) n += piece.text.size();
    return n;
  };
  for (std::size_t total = length(); total > kCauseWidth; total = length()) {
    Piece* longest = nullptr;
    for (auto& piece : pieces)
      if (piece.isPath && piece.text.size() > kShortestPath && (!longest || piece.text.size() > longest->text.size()))
        longest = &piece;
    if (!longest) break;
    const std::size_t over = total - kCauseWidth;
    const std::size_t size = longest->text.size();
    longest->text = elideMiddle(longest->text, size > over + kShortestPath ? size - over : kShortestPath);
  }
  std::string line;
  for (const auto& piece : pieces) line += piece.text;
  return line;
}

// The drive's path as the user gave it, and where it came from: the start
// of a line about a path that is not what it should be.
std::vector<Piece> subject(const DriveFacts& facts) {
  const std::string drive = std::string("Drive ") + facts.letter;
  if (facts.origin.holdsStack) return {{std::string("The image in drive ") + facts.letter + ", "}, path(*facts.path), {","}};
  switch (facts.origin.source) {
    case DriveSource::Environment: return {{variableOf(facts.letter) + " names "}, path(*facts.path)};
    case DriveSource::CommandLine: return {{drive + " is "}, path(*facts.path), {" (" + optionOf(facts.letter) + ")"}};
    case DriveSource::Found:
    case DriveSource::Default: break;
  }
  return {{drive + " is "}, path(*facts.path)};
}

std::vector<Piece> plus(std::vector<Piece> pieces, const std::vector<Piece>& more) {
  pieces.insert(pieces.end(), more.begin(), more.end());
  return pieces;
}

std::string missingCause(const DriveFacts& facts, bool driveDoesNotExist) {
  if (driveDoesNotExist && !facts.origin.holdsStack)
    return fitted({{std::string("Drive ") + facts.letter + ": "}, path(*facts.path),
                   {" does not exist; set " + variableOf(facts.letter) + " or run volstamp --drives"}});
  if (facts.origin.holdsStack) return fitted(plus(subject(facts), {{" does not exist any more"}}));
  if (facts.origin.source == DriveSource::Found)
    return fitted(plus(subject(facts), {{", which is gone (unplugged?): run volstamp --drives"}}));
  return fitted(plus(subject(facts), {{", which does not exist"}}));
}

std::string notADiskCause(const DriveFacts& facts) {
  // Only the program itself takes a folder, as a stack of images.
  if (facts.isFolder) return fitted(plus(subject(facts), {{", a folder, not an image"}}));
  return fitted(plus(subject(facts), {{", not an image or a block device"}}));
}

std::string stackEmptyCause(const DriveFacts& facts) {
  const std::string drive = std::string("Drive ") + facts.letter;
  const std::string done = facts.origin.stackCount > 0
                               ? "all " + std::to_string(facts.origin.stackCount) + " images of its stack are done"
                               : "its stack of images has run out";
  return drive + " is empty: " + done + "; Shift+F4 puts one back";
}

std::string stepWord(DiskStep step, DiskAccess access) {
  switch (step) {
    case DiskStep::Open: return access == DiskAccess::Reading ? "opening it to read" : "opening it to write";
    case DiskStep::Read: return "reading";
    case DiskStep::Write: return "writing";
    case DiskStep::Flush: return "writing it out";
    case DiskStep::Verify: return "reading back";
  }
  return "";
}

std::string busyCause(const DriveFacts& facts) {
  const Piece device = path(*facts.path);
  if (!facts.mountPoints.empty())
    // The command to run is never cut.
    return fitted({device, {" is mounted on "}, path(facts.mountPoints.front()),
                   {": run udisksctl unmount -b " + printable(*facts.path)}});
  return fitted({device, {" is in use by another program"}});
}

std::string causeOf(const DriveFacts& facts, DiskAccess access, const DiskFailure& disk) {
  if (disk.trouble == DiskTrouble::StackEmpty) return stackEmptyCause(facts);
  if (!facts.path) return "";
  const Piece device = path(*facts.path);
  switch (disk.trouble) {
    case DiskTrouble::Missing: return missingCause(facts, disk.number == err::DeviceUnavailable);
    case DiskTrouble::NotADisk: return notADiskCause(facts);
    case DiskTrouble::NoSuchDevice:
      return fitted({device, {": no such device (is the drive plugged in?); run volstamp --drives"}});
    case DiskTrouble::NoDisk: return fitted({device, {": no disk in the drive"}});
    case DiskTrouble::StackEmpty: break;
    case DiskTrouble::NoPermission:
      return fitted({device, {": permission denied for " + facts.user},
                     {facts.isBlockDevice ? ": see PERMISSIONS in volstamp(1)" : ""}});
    case DiskTrouble::WriteBits: return fitted({device, {" has no write bits: chmod u+w to label it"}});
    case DiskTrouble::ReadOnly:
      return fitted({device, {facts.isBlockDevice ? " is read-only: is the disk's write-protect tab set?"
                                                  : " is on a file system mounted read-only"}});
    case DiskTrouble::Busy: return busyCause(facts);
    case DiskTrouble::Locked:
      return fitted({device, {access == DiskAccess::Reading ? " is locked by a program writing it"
                                                            : " is locked by another program"}});
    case DiskTrouble::EndsEarly: return fitted({device, {" is shorter than its file system says"}});
    case DiskTrouble::WrongMedium: return fitted({device, {": the drive cannot read this kind of disk"}});
    case DiskTrouble::IoError:
      return fitted({device, {": " + std::string(std::strerror(disk.systemError)) + " while " + stepWord(disk.step, access)},
                     {" (a damaged disk?)"}});
    case DiskTrouble::Mismatch:
      return fitted({device, {": the label read back differs (a worn disk?)"}});
  }
  return "";
}

DosError errorOf(const DiskFailure& disk) {
  if (disk.number == err::DeviceUnavailable) return DosError::InvalidDrive;
  switch (disk.trouble) {
    case DiskTrouble::Missing:
    case DiskTrouble::NoDisk:
    case DiskTrouble::StackEmpty: return DosError::NotReady;
    case DiskTrouble::NotADisk:
    case DiskTrouble::NoSuchDevice: return DosError::InvalidDrive;
    // Not a write protection, and nothing DOS knew: the cause line says it.
    case DiskTrouble::NoPermission: return DosError::GeneralFailure;
    case DiskTrouble::WriteBits:
    case DiskTrouble::ReadOnly: return DosError::WriteProtect;
    case DiskTrouble::Busy: return DosError::SharingViolation;
    case DiskTrouble::Locked: return DosError::LockViolation;
    case DiskTrouble::EndsEarly: return DosError::SectorNotFound;
    case DiskTrouble::WrongMedium: return DosError::UnknownMedia;
    case DiskTrouble::IoError: return DosError::GeneralFailure;
    case DiskTrouble::Mismatch: return DosError::DataError;
  }
  return DosError::GeneralFailure;
}

// The word of the message: the step that met the failure; opening counts
// as the operation it opened for.
DiskAccess accessOf(DiskStep step, DiskAccess access) {
  switch (step) {
    case DiskStep::Open: return access;
    case DiskStep::Read: return DiskAccess::Reading;
    case DiskStep::Write:
    case DiskStep::Flush:
    case DiskStep::Verify: return DiskAccess::Writing;
  }
  return access;
}

// The user's name as the environment gives it, when it can be this user's.
Text userOf() {
  const uid_t uid = ::geteuid();
  for (const char* variable : {"USER", "LOGNAME"}) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0' || std::strlen(name) > 32) continue;
    if ((std::strcmp(name, "root") == 0) != (uid == 0)) continue;
    return "user " + printable(name);
  }
  return "uid " + std::to_string(uid);
}

}  // namespace

Text dosErrorMessage(DosError error, DiskAccess access, char drive) {
  const Text where = " " + accessWord(access) + " drive " + Text(1, drive);
  switch (error) {
    case DosError::WriteProtect: return "Write protect error" + where;
    case DosError::NotReady: return "Not ready" + where;
    case DosError::GeneralFailure: return "General failure" + where;
    case DosError::SharingViolation: return "Sharing violation" + where;
    case DosError::LockViolation: return "Lock violation" + where;
    case DosError::DataError: return "Data error" + where;
    case DosError::SectorNotFound: return "Sector not found" + where;
    case DosError::WriteFault: return "Write fault error" + where;
    case DosError::UnknownMedia: return "Unknown media type" + where;
    case DosError::InvalidDrive: return "Invalid drive specification";
  }
  return "";
}

DriveFacts lookUpDriveFacts(char letter) {
  DriveFacts facts;
  facts.letter = upper(letter);
  facts.origin = exportedDriveOrigin(facts.letter);
  if (const auto location = driveLocation(facts.letter)) facts.path = location->path;
  facts.user = userOf();
  struct stat info {};
  if (!facts.path || ::stat(facts.path->c_str(), &info) != 0) return facts;
  facts.isFolder = S_ISDIR(info.st_mode);
  facts.isBlockDevice = S_ISBLK(info.st_mode);
  if (facts.isBlockDevice)
    facts.mountPoints = mountPointsOfDevice(systemRoot(), DeviceNumber{major(info.st_rdev), minor(info.st_rdev)});
  return facts;
}

std::optional<DriveFailureReport> reportDriveFailure(const DriveFacts& facts, DiskAccess access, const Failure& failure,
                                                     const DiskFailure* disk) {
  DriveFailureReport report;
  report.access = access;
  if (disk) {
    report.error = errorOf(*disk);
    report.access = accessOf(disk->step, access);
    report.cause = causeOf(facts, access, *disk);
    return report;
  }
  switch (failure.number) {
    case err::DeviceUnavailable:
      report.error = DosError::InvalidDrive;
      // The drive stands for nothing: the user said so, with an empty text.
      if (!facts.path && facts.origin.source == DriveSource::Environment)
        report.cause = std::string("Drive ") + facts.letter + " stands for nothing: " + variableOf(facts.letter) +
                       " is empty";
      else if (!facts.path && facts.origin.source == DriveSource::CommandLine)
        report.cause = std::string("Drive ") + facts.letter + " stands for nothing: " + optionOf(facts.letter) +
                       " was given an empty PATH";
      return report;
    case err::DiskMediaError:
      report.error = DosError::GeneralFailure;
      if (facts.path) report.cause = fitted({path(*facts.path), {" holds no FAT file system (unformatted?)"}});
      return report;
    case err::DiskNotReady: report.error = DosError::NotReady; return report;
    case err::PermissionDenied: report.error = DosError::WriteProtect; return report;
    case err::DeviceFault: report.error = DosError::WriteFault; return report;
    case err::DeviceIoError: report.error = DosError::GeneralFailure; return report;
    default: return std::nullopt;
  }
}

std::string elideMiddle(const std::string& text, std::size_t width) {
  static constexpr std::string_view kGap = "...";
  if (text.size() <= width) return text;
  if (width <= kGap.size()) return text.substr(0, width);
  const std::size_t kept = width - kGap.size();
  const std::size_t head = kept / 3;
  return text.substr(0, head) + std::string(kGap) + text.substr(text.size() - (kept - head));
}

}  // namespace vs
