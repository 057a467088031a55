#pragma once
// volstamp --batch: labels every image of drive A's stack that is not
// labeled yet, in order, without the screens.
//
// Which images are labeled the disks and the record of labels written say
// (record_index.h): an image whose serial and current label the record
// shows written ok is passed by ("already labeled"), and no number is used
// for it. So a rerun labels exactly what is left, a failed image included,
// however the folder was renamed or tidied meanwhile. With the record off
// (VOLSTAMP_RECORD set empty) nothing is known and every image is labeled.
//
// The labels are the ones G, then C and a C for every image would write:
// the first is the number LASTVOL.NUM holds, except that a label an image
// of this stack already carries is never written again: it is passed over.
// Each is written as LABEL.COM writes it (labelDisk), but nobody is asked
// anything: a disk that fails is reported in words, keeps its number for
// the next image (so the labels have no gap) and makes the exit status 1.
// After every image the next number is saved.
//
// Exit status: 0 when every image was labeled (or none was left), 1 when
// one failed, the number could not be saved, the record could not be read
// (or another program counts with LASTVOL.NUM), 128 + n after signal n.

#include <optional>

#include "platform/disks/drive_map.h"

namespace vs {

// A block device in drive A is labeled disk by disk as they are inserted
// (drive_batch.h), until `count` disks are labeled when it is given.
int runBatch(DriveMap& drives, std::optional<unsigned> count = std::nullopt);

}  // namespace vs
