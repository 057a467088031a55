#pragma once
// What drive A holds for a batch: a stack of images, or one image file. A
// drive that stands for nothing, a block device (a real floppy drive: a
// batch cannot change its disks) or a path that is no file is a usage
// error, named by the option or variable that set the drive.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/disks/disk_marks.h"
#include "platform/disks/drive_map.h"

namespace vs {

class BatchDrive {
 public:
  // nullopt when drive A can be labeled in a batch; else what stands in
  // the way ("-a: /dev/sdb is a block device; ...").
  static std::optional<DriveMapProblem> of(MappedDrive& drive, BatchDrive& out);

  // Whether drive A holds a stack, not one image named alone.
  bool holdsStack() const { return drive_->holdsStack(); }
  // Images in the drive's stack; 1 for a single image.
  std::size_t count() const;
  // Puts image `index` (count(): none) into the drive.
  void putIn(std::size_t index);
  // The name shown for image `index`: a folder's file name, else the path.
  std::string_view name(std::size_t index) const;
  // What image `index` carries now, read without writing; nullopt when
  // it cannot be read.
  std::optional<DiskMarks> marks(std::size_t index) const;
  // Where the images are, for the opening line: "in /srv/floppies", ...
  std::string where() const;
  // What the folder's stack left out ("1 other name of an image"); empty
  // when nothing.
  std::string leftOut() const;

 private:
  MappedDrive* drive_ = nullptr;
};

}  // namespace vs
