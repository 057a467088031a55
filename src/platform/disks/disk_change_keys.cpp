#include "platform/disks/disk_change_keys.h"

#include "platform/terminal/key_decoder.h"

namespace vs {

namespace {

char driveFor(const DiskChanger& changer, const Text& chosen) {
  if (chosen == "A" || chosen == "B") return chosen[0];
  return changer.holdsStack('A') || !changer.holdsStack('B') ? 'A' : 'B';
}

}  // namespace

Keyboard::KeyHandler diskChangeKeys(DiskChanger& changer, std::function<Text()> chosenDrive) {
  return [&changer, chosenDrive = std::move(chosenDrive)](const Text& key) {
    const bool next = key == extendedKey(scan::F4);
    if (!next && key != extendedKey(scan::ShiftF4)) return false;
    const char drive = driveFor(changer, chosenDrive ? chosenDrive() : Text());
    if (next)
      changer.putInNext(drive);
    else
      changer.putInPrevious(drive);
    return true;
  };
}

}  // namespace vs
