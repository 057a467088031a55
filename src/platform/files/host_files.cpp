/*
 * Translates a host errno into the error number the program sees, depending on the operation under
 * way. Device and sharing failures are settled first, alike for all operations; searches then
 * collapse to one answer, and the remaining causes go through a second table with a fallback for
 * each operation.
 */
#include "platform/files/host_files.h"

#include <cerrno>

#include "platform/failure.h"

namespace vs {
namespace {

bool isWriting(HostOperation op) {
  // Close counts as writing because a host may report a delayed write failure only then.
  return op == HostOperation::Write || op == HostOperation::Sync || op == HostOperation::Close;
}

// What an errno the table below does not name becomes.
int otherFailure(HostOperation op) {
  switch (op) {
    case HostOperation::Open:
    case HostOperation::Create:
    case HostOperation::Close:
      return err::PathFileAccessError;
    case HostOperation::Read:
    case HostOperation::Write:
    case HostOperation::Sync:
      return err::DeviceIoError;
    case HostOperation::OpenForReading:
    case HostOperation::Delete:
    case HostOperation::Search:
      return err::FileNotFound;
  }
  return err::DeviceIoError;
}

}  // namespace

int hostErrorNumber(int e, HostOperation op) {
  switch (e) {
    // Hardware-level failures, whatever was under way.
    case EIO:
      return err::DeviceIoError;
    case ENOMEDIUM:
    case ENXIO:
      return err::DiskNotReady;
    case ENODEV:
      return err::DeviceUnavailable;
    case EROFS:
      return err::PermissionDenied;  // a write-protected disk
    // Sharing and lock violations.
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case EDEADLK:
      return err::PermissionDenied;
    default:
      break;
  }
  // Must follow the first table, so that a failing device is still reported during a search, while
  // a missing or forbidden directory reads as nothing found.
  if (op == HostOperation::Search) return err::FileNotFound;
  switch (e) {
    case ENAMETOOLONG:
      return err::BadFileName;
    case EMFILE:
    case ENFILE:
      return err::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
      return isWriting(op) ? err::DiskFull : err::TooManyFiles;
    case EFBIG:
      return isWriting(op) ? err::DiskFull : err::PathFileAccessError;
    case ENOTDIR:
    case ELOOP:
      return err::PathNotFound;
    case ENOENT:
      // Reading and writing work on a file already opened, so a missing file there is a device
      // failure.
      return isWriting(op) || op == HostOperation::Read ? err::DeviceIoError : err::FileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return err::PathFileAccessError;
    default:
      return otherFailure(op);
  }
}

}  // namespace vs
