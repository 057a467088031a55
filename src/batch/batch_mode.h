#pragma once
// volstamp --batch: labels every image of drive A's stack in order,
// without the screens, from the image the program would put in the drive
// at start (the one after the last labeled) to the end of the stack.
//
// The labels are the ones G, then C and a C for every image would write:
// the first is the number LASTVOL.NUM holds. Each is written as LABEL.COM
// writes it (labelDisk), but nobody is asked anything: a disk that fails
// is reported in words, keeps its number for the next image (so the
// labels have no gap) and makes the exit status 1. After every image the
// next number and the next image are saved, so that a rerun goes on where
// a crash or a signal stopped it.
//
// Exit status: 0 when every image was labeled (or none was left), 1 when
// one failed or the number or position could not be saved (or another
// program counts with LASTVOL.NUM), 128 + n after signal n.

#include <optional>

#include "platform/disks/drive_map.h"

namespace vs {

// A block device in drive A is labeled disk by disk as they are inserted
// (drive_batch.h), until `count` disks are labeled when it is given.
int runBatch(DriveMap& drives, std::optional<unsigned> count = std::nullopt);

}  // namespace vs
