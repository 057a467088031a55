#pragma once
// The words that say what each stack drive holds, for the status line
// under the screen and the terminal's title:
//
//   A: disk3.img (3 of 200)   B: empty (200 of 200 done)
//
// Image names are the folder's bytes, untrusted: the display makes them
// safe to show. Here they are only shortened, from the front ("...k3.img")
// and never inside a UTF-8 character, so that the text fits its width in
// bytes and therefore in columns.

#include <cstddef>
#include <vector>

#include "platform/disks/disk_changer.h"
#include "platform/text.h"

namespace vs {

// At most `width` bytes; "" when no drive holds a stack.
Text stackStatusLine(const std::vector<StackDriveState>& drives, std::size_t width = 80);
// "volstamp: " and the status line; "" when no drive holds a stack.
Text stackTitle(const std::vector<StackDriveState>& drives);

}  // namespace vs
