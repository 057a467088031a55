#pragma once
// volstamp --batch on a real drive (-a /dev/fd0, or a USB floppy drive):
// each disk is labeled as it is inserted, hands-free. The batch waits for a
// disk, labels it with the next number (the same write, record and save of
// LASTVOL.NUM as a batch of images), says the label and "insert the next
// disk", waits until that disk is taken out and another one is in, and goes
// on.
//
// A disk the record shows labeled already (its serial and the label it
// carries, written ok) is not labeled again: "already labeled ..."; it
// uses no number. A disk that fails is said in words (with a bell on a
// terminal) and keeps its number for the next disk, unless bytes of it may
// be on the disk (damaged).
//
// The drive is asked through its driver (drive_state.h): while a disk is
// in, only its change line once a second; while the drive is empty, the
// driver is made to look for a disk once a second, which spins a floppy
// drive's motor.
//
// It stops on Ctrl+C, SIGTERM or SIGHUP (128 + n, everything saved), after
// `count` disks labeled, or on q typed at the terminal: exit status 0 (a
// disk that failed was said, and another one took its place), 1 when
// LASTVOL.NUM could not be saved.

#include <optional>

#include "platform/disks/drive_map.h"

namespace vs {

// Whether drive A is a real drive: a block device, named or found.
bool driveIsBlockDevice(const MappedDrive& drive);

int runDriveBatch(DriveMap& drives, std::optional<unsigned> count);

}  // namespace vs
