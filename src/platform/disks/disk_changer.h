#pragma once
// The disk changer: what takes one image of a stack drive out and puts the
// next or the previous one in, as a user at a real drive would, and what
// puts in, at start, the first image that is not labeled yet.
//
// The flows never use it: the label command's shell (after each label
// write, DiskChangingShell), the keyboard (F4 and Shift+F4, diskChangeKeys)
// and start-up work it from beneath.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disks/drive_map.h"
#include "platform/files/file_outcome.h"
#include "platform/disks/disk_marks.h"
#include "platform/files/record_index.h"
#include "platform/text.h"

namespace vs {

// What a stack drive holds now.
struct StackDriveState {
  char drive = 'A';
  std::size_t count = 0;
  std::size_t number = 0;  // the image's place in the stack, 1-based; 0 when the drive is empty
  std::string imageName;   // the image's file name; "" when the drive is empty
  bool empty() const { return number == 0; }
  bool operator==(const StackDriveState&) const = default;
};

class DiskChanger {
 public:
  virtual ~DiskChanger() = default;

  // True for a stack of two images or more: a stack of one behaves as that
  // image named alone.
  virtual bool holdsStack(char drive) const = 0;
  // The next image in (after the last one the drive is empty), or the
  // previous one (from empty: the last; at the first it stays). Nothing on
  // a drive without a stack.
  virtual void putInNext(char drive) = 0;
  virtual void putInPrevious(char drive) = 0;
  // Drive A's state first; none when no drive holds a stack.
  virtual std::vector<StackDriveState> stackDrives() const = 0;

  // At start: each stack drive holds its first image, in order, that is
  // not already labeled by the record's rule (record_index.h), or is empty
  // after the last when all are. The images' boot sectors and root
  // directories are read in order up to that image: the disks themselves
  // say where labeling stopped, whatever became of the folder meanwhile
  // (renamed, moved, images added or taken away, another folder labeled on
  // the same counter). With the record off every drive starts at its
  // first image. Nothing else is changed.
  virtual void startAtFirstUnlabeled(const RecordReading& record) = 0;
};

// A changer over the stacks of a drive map. The subclasses say where the
// positions and the stored number are and how disk access learns of a
// change.
class StackDriveChanger : public DiskChanger {
 public:
  using Observer = std::function<void(const std::vector<StackDriveState>&)>;

  bool holdsStack(char drive) const override;
  void putInNext(char drive) override;
  void putInPrevious(char drive) override;
  std::vector<StackDriveState> stackDrives() const override;
  void startAtFirstUnlabeled(const RecordReading& record) override;

  // Told what the stack drives hold, now and after every change.
  void observe(Observer observer);

 protected:
  virtual DriveMap& drives() = 0;
  virtual const DriveMap& drives() const = 0;
  // The marks image `index` of the stack carries now, read only from the
  // file the folder's scan found; nullopt when it cannot be read or another
  // file is in its place (it is then not labeled, and the write will say why).
  virtual std::optional<DiskMarks> imageMarks(const ImageStack& stack, std::size_t index) = 0;
  // Disk access sees the drives as they are now.
  virtual void publish() = 0;

 private:
  void changed();

  Observer observer_;
};

// The program's changer: the drives it settled; every change is exported
// to the environment that the program's disk access and its commands read.
class DriveMapChanger final : public StackDriveChanger {
 public:
  explicit DriveMapChanger(DriveMap& map) : map_(map) {}

 protected:
  DriveMap& drives() override { return map_; }
  const DriveMap& drives() const override { return map_; }
  std::optional<DiskMarks> imageMarks(const ImageStack& stack, std::size_t index) override {
    return readImageMarks(stack.path(index), nullptr, stack.file(index));
  }
  void publish() override { exportDrives(map_); }

 private:
  DriveMap& map_;
};

// A changer in memory, for the flows' tests: stacks of names, and the marks
// each image carries, by name, set by the test.
class MemoryDiskChanger final : public StackDriveChanger {
 public:
  // Drive `drive` holds a folder's stack of these names, at the first one.
  void giveStack(char drive, const std::vector<std::string>& names, std::string folder = "/floppies");

  std::map<std::string, DiskMarks> marks;  // by image name; an image not here is blank
  int publishes = 0;
  int imagesRead = 0;

 protected:
  DriveMap& drives() override { return map_; }
  const DriveMap& drives() const override { return map_; }
  std::optional<DiskMarks> imageMarks(const ImageStack& stack, std::size_t index) override {
    ++imagesRead;
    const auto found = marks.find(std::string(stack.name(index)));
    return found == marks.end() ? DiskMarks{} : found->second;
  }
  void publish() override { ++publishes; }

 private:
  DriveMap map_;
};

}  // namespace vs
