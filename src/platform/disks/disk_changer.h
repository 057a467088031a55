#pragma once
// The disk changer: what takes one image of a stack drive out and puts the
// next or the previous one in, as a user at a real drive would, and what
// remembers beside LASTVOL.NUM which image goes with the number saved.
//
// The flows never use it for that: the label command's shell (after each
// label write, DiskChangingShell), the keyboard (F4 and Shift+F4,
// diskChangeKeys) and start-up work it from beneath. The terminate dialog
// only asks it to save the positions with the number it has just stored.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disks/drive_map.h"
#include "platform/files/file_outcome.h"
#include "platform/files/stack_position_file.h"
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

  // Saves where each stack drive is, with the number just stored. Never
  // raises: a refusal only means that the next start begins at the first
  // images. Saves nothing when no drive holds a stack.
  virtual FileOutcome savePositions(const Text& number) = 0;
  // At start: each stack drive back at the saved image, when the saved
  // positions go with the number LASTVOL.NUM holds now; otherwise (no
  // position file, a damaged one, one saved with another number, no
  // LASTVOL.NUM of one record) each at its first image. Positions saved
  // with the number that follows the stored one (a batch stopped between
  // its two saves) put drive A's image before the saved one back in.
  virtual void loadPositions() = 0;
};

// The text LASTVOL.NUM holds, from the file's bytes: nullopt unless they
// are one record (13 bytes, a length of at most 11, low byte first).
std::optional<std::string> storedNumberText(std::string_view fileBytes);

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
  FileOutcome savePositions(const Text& number) override;
  void loadPositions() override;

  // Told what the stack drives hold, now and after every change.
  void observe(Observer observer);
  // The last save's refusal; ok when it saved or was not asked to.
  const FileOutcome& lastRefusal() const { return refusal_; }

 protected:
  virtual DriveMap& drives() = 0;
  virtual const DriveMap& drives() const = 0;
  virtual StackPositionStore& positions() = 0;
  // LASTVOL.NUM's bytes; nullopt when it cannot be read.
  virtual std::optional<std::string> storedNumberBytes() = 0;
  // Disk access sees the drives as they are now.
  virtual void publish() = 0;

 private:
  void changed();

  Observer observer_;
  FileOutcome refusal_;
};

// The program's changer: the drives it settled, LASTVOL.POS and
// LASTVOL.NUM in the current directory; every change is exported to the
// environment that the program's disk access and its commands read.
class DriveMapChanger final : public StackDriveChanger {
 public:
  explicit DriveMapChanger(DriveMap& map, std::string storedNumberPath = "LASTVOL.NUM",
                           std::string positionPath = kPositionFileName)
      : map_(map), storedNumberPath_(std::move(storedNumberPath)), store_(std::move(positionPath)) {}

 protected:
  DriveMap& drives() override { return map_; }
  const DriveMap& drives() const override { return map_; }
  StackPositionStore& positions() override { return store_; }
  std::optional<std::string> storedNumberBytes() override;
  void publish() override { exportDrives(map_); }

 private:
  DriveMap& map_;
  std::string storedNumberPath_;
  FileStackPositionStore store_;
};

// A changer in memory, for the flows' tests: stacks of names, the position
// file in memory, LASTVOL.NUM's bytes set by the test.
class MemoryDiskChanger final : public StackDriveChanger {
 public:
  // Drive `drive` holds a folder's stack of these names, at the first one.
  void giveStack(char drive, const std::vector<std::string>& names, std::string folder = "/floppies");

  MemoryStackPositionStore store;
  std::optional<std::string> storedNumber;  // LASTVOL.NUM's bytes; nullopt: no file
  int publishes = 0;

 protected:
  DriveMap& drives() override { return map_; }
  const DriveMap& drives() const override { return map_; }
  StackPositionStore& positions() override { return store; }
  std::optional<std::string> storedNumberBytes() override { return storedNumber; }
  void publish() override { ++publishes; }

 private:
  DriveMap map_;
};

}  // namespace vs
