#include "platform/terminal/safe_text.h"

namespace vs {

namespace {

// The length of the valid UTF-8 character at the front of `bytes` and its
// code point; 0 when it is none (overlong forms and surrogates included).
std::size_t utf8Character(std::string_view bytes, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07, least = 0x10000;
  else return 0;
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Code points that are no glyph: C1, and the marks and overrides that
// turn, join or hide the text around them (the Arabic letter mark among
// them), and the tag characters, which carry hidden text.
bool isControl(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || cp == 0x061C || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xE0000 && cp <= 0xE007F);
}

}  // namespace

std::string terminalSafeText(std::string_view bytes, bool utf8, std::size_t maxCharacters) {
  std::string out;
  std::size_t characters = 0;
  while (!bytes.empty() && characters < maxCharacters) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    ++characters;
    if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
      bytes.remove_prefix(1);
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = b >= 0x80 ? utf8Character(bytes, cp) : 0;
    if (length == 0) {
      out += '?';
      bytes.remove_prefix(1);
      continue;
    }
    out += utf8 && !isControl(cp) ? std::string(bytes.substr(0, length)) : std::string("?");
    bytes.remove_prefix(length);
  }
  return out;
}

std::string printable(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7E) {
      shown += c;
    } else {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0x0F];
    }
  }
  return shown;
}

}  // namespace vs
