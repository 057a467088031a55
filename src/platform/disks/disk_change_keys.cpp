/*
 * Builds the pair the keyboard needs to take the disk-changing keys: a test for the key and an
 * action that steps the chosen drive's stack.
 */
#include "platform/disks/disk_change_keys.h"

#include "platform/terminal/key_decoder.h"

namespace vs {

namespace {

char driveFor(const DiskChanger& changer, const Text& chosen) {
  if (chosen == "A" || chosen == "B") return chosen[0];
  // With stacks in both drives or in neither this gives A; only a stack in B alone gives B.
  return changer.holdsStack('A') || !changer.holdsStack('B') ? 'A' : 'B';
}

bool isChangerKey(const Text& key) { return key == extendedKey(scan::F4) || key == extendedKey(scan::ShiftF4); }

}  // namespace

Keyboard::KeysBeneath diskChangeKeys(DiskChanger& changer, std::function<Text()> chosenDrive) {
  auto act = [&changer, chosenDrive = std::move(chosenDrive)](const Text& key) {
    // Asked at each key press, so a drive chosen later counts at once.
    const char drive = driveFor(changer, chosenDrive ? chosenDrive() : Text());
    if (key == extendedKey(scan::F4))
      changer.putInNext(drive);
    else if (key == extendedKey(scan::ShiftF4))
      changer.putInPrevious(drive);
  };
  return {isChangerKey, std::move(act)};
}

}  // namespace vs
