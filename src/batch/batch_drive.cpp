/*
 * Decides whether drive A can be labeled in a batch, then lets the batch treat a stack and a lone
 * image alike. of() keeps a pointer to the caller's drive, and the other members follow it
 * unchecked, so it has to run first and that drive has to outlive the object. They branch on
 * holdsStack(): a stack answers from its image list, a lone image from the drive's path.
 */
#include "batch/batch_drive.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/disks/drive_report.h"

namespace vs {
namespace {

std::string culpritOf(DriveSource source) {
  switch (source) {
    case DriveSource::CommandLine: return "-a";
    case DriveSource::Environment: return "VOLSTAMP_DRIVE_A";
    case DriveSource::Found:
    case DriveSource::Default: return "drive A";
  }
  return "drive A";
}

constexpr const char* kWhatToName =
    "a batch labels image files: name a folder of images, or images, with -a or VOLSTAMP_DRIVE_A";

}  // namespace

std::optional<DriveMapProblem> BatchDrive::of(MappedDrive& drive, BatchDrive& out) {
  const std::string culprit = culpritOf(drive.source);
  // Bound before the checks, so out refers to the drive even when a problem is returned.
  out.drive_ = &drive;
  if (drive.holdsStack()) return std::nullopt;
  if (!drive.path) return DriveMapProblem{culprit, std::string("stands for nothing; ") + kWhatToName};
  const std::string shown = printable(*drive.path);
  // Refused before stat, whatever the path leads to: only a drive named by option or variable can
  // be a lone image.
  if (drive.source == DriveSource::Found || drive.source == DriveSource::Default)
    return DriveMapProblem{culprit, "is the floppy drive " + shown + "; " + kWhatToName};
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (::stat(drive.path->c_str(), &st) != 0)
    return DriveMapProblem{culprit, shown + ": " + std::strerror(errno) + "; " + kWhatToName};
  if (S_ISBLK(st.st_mode)) return DriveMapProblem{culprit, shown + " is a block device; " + kWhatToName};
  if (!S_ISREG(st.st_mode)) return DriveMapProblem{culprit, shown + " is not an image file; " + kWhatToName};
  return std::nullopt;
}

// The 1 makes a loop over the images run once, with index 0, for a lone image.
std::size_t BatchDrive::count() const { return drive_->holdsStack() ? drive_->stack->images.size() : 1; }

void BatchDrive::putIn(std::size_t index) {
  if (drive_->holdsStack()) drive_->stack->position = StackPosition::at(count(), index);
}

// For a lone image the view points into the drive's own path and lasts only while that string is
// unchanged.
std::string_view BatchDrive::name(std::size_t index) const {
  return drive_->holdsStack() ? drive_->stack->images.name(index) : std::string_view(*drive_->path);
}

std::string BatchDrive::leftOut() const {
  return drive_->holdsStack() ? leftOutText(drive_->stack->images.skipped()) : std::string();
}

std::optional<DiskMarks> BatchDrive::marks(std::size_t index) const {
  // A stack image only as the file the folder's scan found, as the label
  // write opens it: a file put in its place since is no reason to pass it by.
  if (!drive_->holdsStack()) return readImageMarks(*drive_->path);
  const ImageStack& images = drive_->stack->images;
  return readImageMarks(images.path(index), nullptr, images.file(index));
}

std::string BatchDrive::where() const {
  if (!drive_->holdsStack()) return printable(*drive_->path);
  const ImageStack& images = drive_->stack->images;
  return images.kind() == StackKind::Folder ? "in " + printable(images.folder()) : std::string("named one by one");
}

}  // namespace vs
