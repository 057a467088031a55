#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

TEST(Cp437, GlyphsOfSampleBytes) {
  const struct {
    unsigned char byte;
    char32_t glyph;
    const char* utf8;
  } cases[] = {
      {0x00, U' ', " "},           {'A', U'A', "A"},           {0x01, U'\u263A', "\u263A"},
      {0x1B, U'\u2190', "\u2190"}, {0x7F, U'\u2302', "\u2302"}, {0x82, U'\u00E9', "\u00E9"},
      {0xB0, U'\u2591', "\u2591"}, {0xC9, U'\u2554', "\u2554"}, {0xFF, U'\u00A0', "\u00A0"},
  };
  for (const auto& c : cases) {
    // The cast makes a failure print the byte's number, not a raw character.
    EXPECT_EQ(cp437::toUnicode(c.byte), c.glyph) << int(c.byte);
    EXPECT_EQ(cp437::toUtf8(c.byte), c.utf8) << int(c.byte);
  }
}

TEST(Cp437, EveryByteHasAPrintableGlyphOfItsOwn) {
  // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    for (char c : cp437::toUtf8(byte)) {
      const auto u = static_cast<unsigned char>(c);
      // Bytes of multi-byte UTF-8 are 0x80 or more and pass; only ASCII controls and DEL fail.
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b;
    }
    const char ascii = cp437::toAscii(byte);
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "byte " << b;
    // No two bytes share a glyph (0x00 and the space are both blank).
    if (b != 0) {
      EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(byte)), byte) << "byte " << b;
    }
  }
  EXPECT_FALSE(cp437::fromUnicode(U'\u20AC').has_value());
}

TEST(Cp437, AsciiStandIns) {
  EXPECT_EQ(cp437::toAscii('z'), 'z');
  EXPECT_EQ(cp437::toAscii(0xC4), '-');  // ─
  EXPECT_EQ(cp437::toAscii(0xBA), '|');  // ║
  EXPECT_EQ(cp437::toAscii(0xC9), '+');  // ╔
  EXPECT_EQ(cp437::toAscii(0xDB), '#');  // █
  EXPECT_EQ(cp437::toAscii(0x82), 'e');  // é
  EXPECT_EQ(cp437::toAscii(0x1B), '?');
}

}  // namespace
}  // namespace vs
