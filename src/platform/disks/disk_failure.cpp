/*
 * Turns an errno, or a refusal by the program's own checks, into a DiskFailure. An errno is first
 * reduced to a DiskTrouble, and the trouble then picks the error number through one table, so both
 * public functions number a trouble alike. The errno path builds on the other and adds its details
 * afterwards.
 */
#include "platform/disks/disk_failure.h"

#include <cerrno>

namespace vs {
namespace {

DiskTrouble troubleForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return DiskTrouble::Missing;
    case ENODEV: return DiskTrouble::NoSuchDevice;
    case ENOMEDIUM:
    case ENXIO: return DiskTrouble::NoDisk;
    case EACCES:
    case EPERM: return DiskTrouble::NoPermission;
    case EROFS: return DiskTrouble::ReadOnly;
    case EBUSY:
    case ETXTBSY: return DiskTrouble::Busy;
    // flock gives this when a non-blocking request meets a held lock. On Linux EAGAIN has the same
    // value, so it lands here too.
    case EWOULDBLOCK: return DiskTrouble::Locked;
    case EMEDIUMTYPE: return DiskTrouble::WrongMedium;
    default: return DiskTrouble::IoError;
  }
}

int numberFor(DiskTrouble trouble) {
  switch (trouble) {
    case DiskTrouble::Missing:
    case DiskTrouble::Replaced:
    case DiskTrouble::NoDisk:
    case DiskTrouble::StackEmpty: return err::DiskNotReady;
    case DiskTrouble::NotADisk:
    case DiskTrouble::NoSuchDevice: return err::DeviceUnavailable;
    case DiskTrouble::NoPermission:
    case DiskTrouble::WriteBits:
    case DiskTrouble::ReadOnly:
    case DiskTrouble::Busy:
    case DiskTrouble::Locked: return err::PermissionDenied;
    case DiskTrouble::WrongMedium: return err::DiskMediaError;
    case DiskTrouble::EndsEarly:
    case DiskTrouble::IoError:
    case DiskTrouble::Mismatch: return err::DeviceIoError;
  }
  // Each trouble returns above, so only a value outside the enum gets here.
  return err::DeviceIoError;
}

}  // namespace

DiskFailure failureForErrno(int error, bool isDefaultDevice, DiskStep step) {
  DiskFailure failure = diskFailure(troubleForErrno(error), step);
  failure.systemError = error;
  // A device the program assumed and did not find is a drive that does not
  // exist; a disk the user named and that is missing is one not inserted.
  if (failure.trouble == DiskTrouble::Missing && isDefaultDevice) failure.number = err::DeviceUnavailable;
  return failure;
}

// systemError stays 0 and left stays Untouched until a caller sets them.
DiskFailure diskFailure(DiskTrouble trouble, DiskStep step) {
  DiskFailure failure;
  failure.number = numberFor(trouble);
  failure.trouble = trouble;
  failure.step = step;
  return failure;
}

}  // namespace vs
