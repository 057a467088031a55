#pragma once
// The serial and label a disk carries now, read without writing: what the
// record's rule (record_index.h) compares with the record, and what
// labelDisk records as "label before".

#include <optional>
#include <string>

#include "platform/disks/disk_drives.h"
#include "platform/disks/file_identity.h"
#include "platform/files/record_index.h"

namespace vs {

// The marks of a volume read by the label write or a reader.
DiskMarks marksOf(const VolumeIdentity& identity);

// From a descriptor the caller opened and judged (an image file or a block
// device), which stays the caller's and open. nullopt when it holds no FAT
// volume or cannot be read; `failure`, when given, gets the error number
// (72 no FAT, 57 unreadable, ...).
std::optional<DiskMarks> readDiskMarks(int fd, int* failure = nullptr);

// An image of a stack, opened by its path without following a link or
// blocking, read only when what was opened is a regular file and, when
// `image` is known, the file the stack's scan found; nullopt as above (a
// link, a FIFO, another file put in its place or a missing file: 71, not
// ready).
std::optional<DiskMarks> readImageMarks(const std::string& path, int* failure = nullptr, FileIdentity image = {});

}  // namespace vs
