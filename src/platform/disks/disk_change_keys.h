#pragma once
// F4 puts the next image of a stack into the drive and Shift+F4 the
// previous one, from every key loop and every wait of the program's own
// screens: the keyboard hands these keys to this handler in the order they
// were typed among the others, so no flow sees them. Keys typed while a
// command runs go to the command.
//
// They act on the drive labeling uses (chosen with D, or in the disk view's
// drive prompt); before one is chosen, on drive A when it holds a stack,
// else on drive B. On a drive without a stack they do nothing.

#include <functional>

#include "platform/disks/disk_changer.h"
#include "platform/terminal/keyboard.h"

namespace vs {

// `chosenDrive` gives the drive labeling uses ("" while none is chosen).
Keyboard::KeysBeneath diskChangeKeys(DiskChanger& changer, std::function<Text()> chosenDrive);

}  // namespace vs
