#pragma once
// volstamp --check: reads every image of drive A's stack, or the disk in
// drive A, without writing, and prints what each carries and what the
// record of labels written says of it (collection_check.h). Exit status 0
// when every disk carries a label of its own and the record agrees, 1
// otherwise or when standard output cannot be written, 2 when drive A
// stands for nothing.

#include "platform/disks/drive_map.h"

namespace vs {

enum class CheckFormat { Plain, Csv };

int runCheck(const DriveMap& drives, CheckFormat format);

}  // namespace vs
