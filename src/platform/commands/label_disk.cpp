#include "platform/commands/label_disk.h"

#include <ctime>
#include <optional>

#include "platform/disks/disk_drives.h"
#include "platform/disks/held_write.h"
#include "platform/error_trap.h"
#include "platform/failure.h"
#include "platform/files/working_directory.h"

namespace vs {
namespace {

// Where the drive's disk is, as the record names it until the disk has been
// opened (and when it cannot be): an absolute path when it can be, so that
// the line still says which image it was when the record is read elsewhere.
std::string recordedDevice(const std::optional<DeviceLocation>& location) {
  if (!location) return "";
  if (location->path.empty() || location->path[0] == '/') return location->path;
  const std::string folder = workingDirectory();
  return folder == "." ? location->path : (folder == "/" ? "" : folder) + "/" + location->path;
}

std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// What the disk held, and what was opened: the record names the file or
// device itself, not the name it was reached by.
void noteBefore(const VolumeIdentity& identity, LabelWrite& write) {
  write.labelBefore = identity.label ? identity.label->trimmed : Text();
  write.serial = identity.serial;
  if (!identity.opened.empty()) write.device = identity.opened;
}

// What the disk held, when the write failed before it read the disk (an
// image without write bits still shows its label when opened for
// reading); nothing when it cannot be read (no disk, no FAT): the failure
// says why.
void readBefore(char drive, LabelWrite& write) {
  try {
    noteBefore(readVolumeIdentity(drive), write);
  } catch (const Failure&) {
  }
}

}  // namespace

std::string leftWords(DiskLeft left) {
  switch (left) {
    case DiskLeft::Untouched: break;
    case DiskLeft::PutBack: return "left as it was: ";
    case DiskLeft::Damaged: return "damaged: ";
  }
  return "";
}

std::string labelFailureWords(const Failure& failure, const DiskFailure* disk) {
  if (disk != nullptr) {
    switch (disk->trouble) {
      case DiskTrouble::Missing: return "not found";
      case DiskTrouble::Replaced: return "not found (replaced since the folder was read)";
      case DiskTrouble::NotADisk: return "neither an image file nor a block device";
      case DiskTrouble::NoSuchDevice: return "no such device";
      case DiskTrouble::NoDisk: return "not ready (no disk)";
      case DiskTrouble::StackEmpty: return "not ready (no image left in the stack)";
      case DiskTrouble::NoPermission: return "permission denied";
      case DiskTrouble::WriteBits: return "write-protected";
      case DiskTrouble::ReadOnly: return "write-protected (read-only)";
      case DiskTrouble::Busy: return "busy (mounted, or held by another program)";
      case DiskTrouble::Locked: return "in use by another program";
      case DiskTrouble::EndsEarly: return "the disk ends early";
      case DiskTrouble::WrongMedium: return "unknown media";
      case DiskTrouble::Mismatch: return "data error on read-back";
      case DiskTrouble::IoError: break;
    }
  }
  switch (failure.number) {
    case err::DiskNotReady: return "not ready";
    case err::PermissionDenied: return "write-protected or in use";
    case err::DeviceUnavailable: return "no such drive";
    case err::DiskMediaError: return "not a FAT disk";
    case err::DeviceFault: return "write fault";
    case err::DeviceIoError: return "input/output error";
    case err::TooManyFiles: return "root directory full";
    case err::DiskFull: return "disk full";
    default: return lowerCase(ErrorTrap::message(failure.number));
  }
}

LabelDiskOutcome labelDisk(const LabelDiskRequest& request) {
  LabelDiskOutcome outcome;
  const std::optional<DeviceLocation> location = driveLocation(request.drive);
  outcome.device = recordedDevice(location);

  LabelWrite write;
  write.drive = request.drive;
  write.device = outcome.device;
  write.labelWritten = request.label;
  // Each try reads the disk that is in the drive then: after Retry it may
  // be another one.
  std::string words;
  bool putBack = false, damaged = false;
  // A label written is held whole together with its line in the record: a
  // signal from outside acts once both are there. A failed write lets go
  // before any question is asked.
  std::optional<HeldWrite> held;
  const auto attempt = [&] {
    // The disk is read once, by the write itself, which tells what it held.
    std::optional<VolumeIdentity> before;
    DiskLeft left = DiskLeft::Untouched;
    const auto failed = [&](const Failure& failure, const DiskFailure* disk) {
      putBack = putBack || left == DiskLeft::PutBack;
      damaged = damaged || left == DiskLeft::Damaged;
      outcome.failure = failure.number;
      words = labelFailureWords(failure, disk);
      // A write refused before it read the disk (an image without write
      // bits) still lets the disk be read for the record.
      if (before && !before->opened.empty()) write.device = before->opened;
      if (before && (before->label || before->serial))
        noteBefore(*before, write);
      else
        readBefore(request.drive, write);
    };
    try {
      write.labelBefore.clear();
      write.serial.reset();
      write.device = outcome.device;
      write.when = std::time(nullptr);
      held.emplace();
      writeVolumeLabel(request.drive, request.label, write.when, &before.emplace(), &left);
      noteBefore(*before, write);
      outcome.verifiedFromCacheOnly = before->verifiedFromCacheOnly;
    } catch (const DiskFailure& failure) {
      held.reset();
      failed(failure, &failure);
      throw;
    } catch (const Failure& failure) {
      held.reset();
      failed(failure, nullptr);
      throw;
    }
  };
  HardErrorAction answer = HardErrorAction::Fail;
  try {
    if (request.questions == LabelQuestions::NeverAsk) {
      attempt();
    } else {
      switch (withHardErrorRetries(request.terminal, request.drive, DiskAccess::Writing, attempt, request.layout,
                                   &answer)) {
        case DiskOutcome::Done:
          break;
        case DiskOutcome::Declined:
          outcome.kind = LabelDiskOutcome::Kind::Declined;
          break;
        case DiskOutcome::InvalidDrive:
          outcome.kind = LabelDiskOutcome::Kind::InvalidDrive;
          break;
      }
    }
    if (outcome.kind == LabelDiskOutcome::Kind::Written) outcome.failure = 0;
  } catch (const Failure&) {
    outcome.kind = outcome.failure == err::DeviceUnavailable ? LabelDiskOutcome::Kind::InvalidDrive
                                                             : LabelDiskOutcome::Kind::Failed;
  }

  if (outcome.kind != LabelDiskOutcome::Kind::Written) {
    outcome.left = damaged ? DiskLeft::Damaged : putBack ? DiskLeft::PutBack : DiskLeft::Untouched;
    outcome.result = leftWords(outcome.left) + words;
    if (outcome.kind == LabelDiskOutcome::Kind::Declined)
      outcome.result += answer == HardErrorAction::Abort ? ", declined at the question (Abort)"
                                                         : ", declined at the question (Fail)";
  }
  if (outcome.kind == LabelDiskOutcome::Kind::Written && outcome.verifiedFromCacheOnly)
    outcome.result = "ok (verified from the cache only)";
  outcome.device = write.device;
  // Only a disk that had a label and a serial can have been labeled.
  if (outcome.written() && request.memory != nullptr && write.serial && !write.labelBefore.empty()) {
    const RecordReading memory = request.memory->read();
    if (const RecordedWrite* labeled = judgeDisk(memory, {write.serial, write.labelBefore}, DiskChooser::User).labeled) {
      outcome.over = *labeled;
      outcome.result = overResult(*labeled, outcome.result);
    }
  }
  if (request.record != nullptr) {
    write.result = outcome.result;
    if (write.when == 0) write.when = std::time(nullptr);
    outcome.record = request.record->append(write);
  }
  held.reset();
  return outcome;
}

}  // namespace vs
