#pragma once
// The screen's code page (CP437) and how its bytes are shown on a terminal:
// as the Unicode glyph a PC screen shows for the byte, or as a plain ASCII
// stand-in where the terminal does not speak UTF-8.

#include <optional>
#include <string_view>

namespace vs::cp437 {

// The glyph of a byte. Every byte, control bytes included, has a printable
// glyph: 0x01 is a smiley, 0x1B a left arrow, 0x7F a house; 0x00 is blank.
char32_t toUnicode(unsigned char byte);
// The glyph encoded as UTF-8 (1 to 3 bytes, never a control byte).
std::string_view toUtf8(unsigned char byte);
// A printable ASCII character that resembles the glyph: ASCII as is, box
// lines as + - |, blocks and shades as #, accented letters without their
// accent, everything else '?'.
char toAscii(unsigned char byte);
// The byte whose glyph is the code point, if the code page has one.
std::optional<unsigned char> fromUnicode(char32_t codePoint);

}  // namespace vs::cp437
