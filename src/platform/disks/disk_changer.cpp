#include "platform/disks/disk_changer.h"

#include <cerrno>
#include <exception>
#include <new>

#include "platform/files/replace_file.h"
#include "platform/label_sequence.h"

namespace vs {

namespace {

constexpr std::size_t kStoredRecordLength = 13;
constexpr std::size_t kLongestStoredNumber = kStoredRecordLength - 2;

std::string baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::optional<std::string> storedNumberText(std::string_view bytes) {
  if (bytes.size() != kStoredRecordLength) return std::nullopt;
  const std::size_t length =
      static_cast<unsigned char>(bytes[0]) | static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8;
  if (length > kLongestStoredNumber) return std::nullopt;
  return std::string(bytes.substr(2, length));
}

// A stack of one image is that image alone, as a drive named with it: it
// is never emptied, shown or saved.
bool StackDriveChanger::holdsStack(char drive) const {
  if (drive != 'A' && drive != 'B') return false;
  const MappedDrive& mapped = drives().drive(drive);
  return mapped.holdsStack() && mapped.stack->images.size() > 1;
}

void StackDriveChanger::putInNext(char drive) {
  if (!holdsStack(drive)) return;
  StackPosition& at = drives().drive(drive).stack->position;
  const StackPosition before = at;
  at.next();
  if (!(at == before)) changed();
}

void StackDriveChanger::putInPrevious(char drive) {
  if (!holdsStack(drive)) return;
  StackPosition& at = drives().drive(drive).stack->position;
  const StackPosition before = at;
  at.previous();
  if (!(at == before)) changed();
}

std::vector<StackDriveState> StackDriveChanger::stackDrives() const {
  std::vector<StackDriveState> states;
  for (char letter : {'A', 'B'}) {
    if (!holdsStack(letter)) continue;
    const DriveStack& stack = *drives().drive(letter).stack;
    StackDriveState state;
    state.drive = letter;
    state.count = stack.images.size();
    if (!stack.position.empty()) {
      state.number = stack.position.index() + 1;
      state.imageName = baseName(stack.images.name(stack.position.index()));
    }
    states.push_back(std::move(state));
  }
  return states;
}

FileOutcome StackDriveChanger::savePositions(const Text& number) {
  refusal_ = {};
  SavedPositions saved;
  saved.number = number;
  for (char letter : {'A', 'B'}) {
    if (!holdsStack(letter)) continue;
    const DriveStack& stack = *drives().drive(letter).stack;
    saved.drives.push_back(savedPositionOf(letter, stack.images, stack.position));
  }
  if (saved.drives.empty()) return {};
  try {
    refusal_ = positions().save(saved);
  } catch (const std::bad_alloc&) {
    refusal_ = errnoOutcome(ENOMEM);
  } catch (const std::exception& e) {
    refusal_ = {EIO, std::string("not saved: ") + e.what()};
  }
  return refusal_;
}

void StackDriveChanger::loadPositions() {
  if (stackDrives().empty()) return;
  PositionLoad load;
  try {
    load = positions().load();
  } catch (const std::exception&) {
    // Whatever went wrong, it only means starting at the first images.
  }
  const auto stored = storedNumberBytes();
  const auto number = stored ? storedNumberText(*stored) : std::nullopt;
  // Positions saved with another number than the one stored now are of
  // another run's disks: the number was saved again without them, or
  // LASTVOL.NUM was put back by hand.
  const bool loaded = load.state == PositionLoadState::Loaded && number;
  const bool current = loaded && load.positions.number == *number;
  // One label ahead: a batch (which labels drive A) stopped between saving
  // the position after an image and the number that follows it; it saves
  // them in that order. The image before the saved one holds the stored
  // number already: it goes back in and gets that number again, so that
  // no number is skipped or used twice.
  const bool oneAhead = loaded && !current && load.positions.number == labelAfter(*number);
  for (char letter : {'A', 'B'}) {
    if (!holdsStack(letter)) continue;
    DriveStack& stack = *drives().drive(letter).stack;
    stack.position = resumePosition(stack.images, current || oneAhead ? load.positions.of(letter) : nullptr);
    if (oneAhead && letter == 'A' && load.positions.of(letter) != nullptr) stack.position.previous();
  }
  changed();
}

void StackDriveChanger::observe(Observer observer) {
  observer_ = std::move(observer);
  if (observer_) observer_(stackDrives());
}

void StackDriveChanger::changed() {
  publish();
  if (observer_) observer_(stackDrives());
}

std::optional<std::string> DriveMapChanger::storedNumberBytes() {
  std::string bytes;
  // A longer file is no record: refused unread.
  if (!readSmallFile(storedNumberPath_, kStoredRecordLength, bytes).ok()) return std::nullopt;
  return bytes;
}

void MemoryDiskChanger::giveStack(char drive, const std::vector<std::string>& names, std::string folder) {
  auto stack = std::make_shared<DriveStack>();
  stack->images = ImageStack::ofFolderNames(std::move(folder), names);
  stack->position = StackPosition::first(stack->images.size());
  MappedDrive& mapped = map_.drive(drive);
  mapped = MappedDrive{};
  mapped.source = DriveSource::CommandLine;
  mapped.stack = std::move(stack);
}

}  // namespace vs
