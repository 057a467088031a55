#pragma once
// Outside bytes (an image's file name) made safe to write to a terminal
// outside the console model: in a title or on the status line.
//
// No control byte ever gets through: C0 bytes, DEL, C1 code points (some
// terminals end a title at 0x9C or start a sequence at 0x9B) and the
// Unicode controls that reorder or hide text each become '?', as does
// every byte that is not part of a valid UTF-8 character. Characters
// beyond ASCII are kept only for a terminal that takes UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace vs {

// At most `maxCharacters` characters.
std::string terminalSafeText(std::string_view bytes, bool utf8, std::size_t maxCharacters);

// The bytes of an outside text safe for a terminal, every byte kept in a
// form that can be read back: printable ASCII as it is, a backslash as
// \\, every other byte (control bytes, ESC, bytes above 0x7E) as \xHH.
std::string printable(std::string_view text);

}  // namespace vs
