/*
 * Moves the stack drives' positions and reports what they hold. A step by key or the search at
 * start sets a position in the drive map; changed() then publishes the map before the observer is
 * told, so an observer that opens a disk finds the new one. The subclasses supply the map, the
 * images' marks and the publishing.
 */
#include "platform/disks/disk_changer.h"

namespace vs {

namespace {

std::string baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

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
  // A step that leaves the position as it was, such as going back from the first image, publishes
  // nothing and does not wake the observer.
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

// Goes through each stack on its own and publishes once, after the last, so both drives change
// together. Without a stack nothing is published.
void StackDriveChanger::startAtFirstUnlabeled(const RecordReading& record) {
  if (stackDrives().empty()) return;
  for (char letter : {'A', 'B'}) {
    if (!holdsStack(letter)) continue;
    DriveStack& stack = *drives().drive(letter).stack;
    const std::size_t count = stack.images.size();
    std::size_t index = 0;
    if (record.state != RecordReading::State::Off)
      while (index < count) {
        // Marks that cannot be read end the search here, so that image goes in rather than being
        // skipped.
        const std::optional<DiskMarks> marks = imageMarks(stack.images, index);
        if (!marks || !judgeDisk(record, *marks, DiskChooser::Program).passBy) break;
        ++index;
      }
    // If images 0 and 1 of three are passed by, index is 2 and the third goes in. If all are,
    // index equals count, which is the empty drive.
    stack.position = StackPosition::at(count, index);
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

// Replaces the drive's whole mapping, without publishing or telling the observer.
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
