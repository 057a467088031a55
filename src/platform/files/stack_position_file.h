#pragma once
// LASTVOL.POS: which image of each stack drive's stack is in the drive.
// It lives beside LASTVOL.NUM and is saved with it, so that the next start
// with the same stack puts the image back that goes with the number.
//
// Text, every line ended by a line feed, exactly this form:
//
//   VOLSTAMP LASTVOL.POS 1
//   number 00000000004
//   A folder /srv/floppies/set\x201 image 3 disk004.img
//   B list 5e1c0d4f9a7b3c21 empty
//   end
//
// The first line names the format and its version. "number" (left out when
// empty) is the number saved with the positions, so that a reader can tell
// a position that goes with LASTVOL.NUM from an older one. A drive line:
// the letter (each at most once), the kind of stack and its identity (a
// folder's absolute path, or a list's hash), then "empty" or "image", the
// index then and the image's name. Bytes up to the blank, from 0x7F up,
// and the backslash are written as \xNN (upper-case hex), so no field holds
// a blank or a line end. "end" marks a complete file.
//
// Anything else (another version, a missing "end", a byte after it, an
// escape that is not the one the writer makes, a file over the size limit)
// makes the whole file unusable, which only means starting at the first
// image.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disks/image_stack.h"
#include "platform/files/file_outcome.h"

namespace vs {

inline constexpr const char* kPositionFileName = "LASTVOL.POS";
// Two drive lines of the longest paths, escaped, fit.
inline constexpr std::size_t kPositionFileLimit = 72 * 1024;

struct SavedDrivePosition {
  char drive = 'A';
  StackKind kind = StackKind::Folder;
  std::string identity;   // ImageStack::identity
  bool empty = false;     // the drive was empty, after the last image
  std::size_t index = 0;  // the image's index then; a hint for finding it
  std::string name;       // ImageStack::name of the image; empty when the drive was
};

struct SavedPositions {
  std::string number;  // LASTVOL.NUM's text saved with the positions; may be empty
  std::vector<SavedDrivePosition> drives;
  const SavedDrivePosition* of(char drive) const;
};

// The position of a stack drive as it is saved.
SavedDrivePosition savedPositionOf(char drive, const ImageStack& stack, const StackPosition& position);

// Where a drive starts: the saved image when the saved position is of this
// very stack and an image of that name is still in it; empty when the
// drive was empty; else the first image.
StackPosition resumePosition(const ImageStack& stack, const SavedDrivePosition* saved);

std::string formatPositions(const SavedPositions& positions);
// True only for the exact form formatPositions gives; else `why` says what
// was wrong.
bool parsePositions(std::string_view bytes, SavedPositions& out, std::string& why);

enum class PositionLoadState { Missing, Unusable, Loaded };
struct PositionLoad {
  PositionLoadState state = PositionLoadState::Missing;
  std::string why;  // words to show after "PATH: ", when unusable
  SavedPositions positions;
};

// The positions as a service: the file, or a memory for the flows' tests.
class StackPositionStore {
 public:
  virtual ~StackPositionStore() = default;
  virtual PositionLoad load() = 0;
  virtual FileOutcome save(const SavedPositions& positions) = 0;
};

class FileStackPositionStore : public StackPositionStore {
 public:
  explicit FileStackPositionStore(std::string path = kPositionFileName) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  PositionLoad load() override;
  // Replaces the file as a whole (replaceFile): never a mix of old and new.
  FileOutcome save(const SavedPositions& positions) override;

 private:
  std::string path_;
};

class MemoryStackPositionStore : public StackPositionStore {
 public:
  PositionLoad load() override;
  FileOutcome save(const SavedPositions& positions) override;

  std::optional<std::string> bytes;  // the file's content; nullopt: no file
  FileOutcome refusal;               // what save answers instead of saving, when set
  int saves = 0;
};

}  // namespace vs
