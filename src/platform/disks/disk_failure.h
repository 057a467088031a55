#pragma once
// A disk failure together with what Linux said about it. The error number
// is all that the program's own error prompts look at; the bundled
// commands also name the cause ("/dev/sdb is mounted on ...", "permission
// denied ...") before DOS's message, and for that the failure carries what
// went wrong and in which step. Caught as a Failure, it is one.

#include "platform/failure.h"

namespace vs {

// What stood in the way.
enum class DiskTrouble {
  Missing,       // the path does not exist (ENOENT, ENOTDIR)
  Replaced,      // a stack's image is no longer the file its folder held (a link or another file now)
  NotADisk,      // neither an image file nor a block device (a folder, a FIFO)
  NoSuchDevice,  // the node names no device (ENODEV): an unplugged drive
  NoDisk,        // no disk in the drive (ENOMEDIUM, ENXIO, a medium of size 0)
  StackEmpty,    // a stack of images whose last image has been taken out
  NoPermission,  // this user may not open it (EACCES, EPERM)
  WriteBits,     // an image file without write bits: a write-protected disk
  ReadOnly,      // the device is read-only, or the file system the image is on (EROFS)
  Busy,          // refused an exclusive open: mounted, or held by another program (EBUSY)
  Locked,        // another program holds its lock (flock) against us
  EndsEarly,     // the disk ends before the bytes asked for
  WrongMedium,   // the drive cannot read this kind of medium (EMEDIUMTYPE)
  IoError,       // any other error of the system (EIO, ...), in systemError
  Mismatch,      // what was read back after a write is not what was written
};

// The step that met it. Opening covers the checks and the lock.
enum class DiskStep { Open, Read, Write, Flush, Verify };

// What a write that failed left on the disk.
enum class DiskLeft {
  Untouched,  // nothing was written: the failure came first
  PutBack,    // written, then put back as it was (flushed and read back)
  Damaged,    // some of the new bytes may be on it
};

struct DiskFailure : Failure {
  DiskTrouble trouble = DiskTrouble::IoError;
  DiskStep step = DiskStep::Open;
  int systemError = 0;  // errno; 0 when the refusal was our own check
  DiskLeft left = DiskLeft::Untouched;  // of a label write that failed
};

[[noreturn]] inline void raiseError(const DiskFailure& failure) { throw failure; }

// The failure for an errno of open(2), flock(2), a read, write or flush.
// The numbers are the hardware-level ones: 68 drive unit not recognised
// (ENODEV; ENOENT for a device the program only assumed), 71 not ready
// (ENOENT for a named disk, no medium), 70 write-protected, refused or in
// use, 72 unknown media, 57 any other failure.
DiskFailure failureForErrno(int error, bool isDefaultDevice, DiskStep step = DiskStep::Open);

// A refusal of our own, with the number its trouble has.
DiskFailure diskFailure(DiskTrouble trouble, DiskStep step = DiskStep::Open);

}  // namespace vs
