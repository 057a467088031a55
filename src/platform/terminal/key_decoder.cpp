#include "platform/terminal/key_decoder.h"

#include <cstddef>

#include "platform/terminal/cp437.h"

namespace vs {

namespace {

constexpr std::size_t kMaxSequence = 16;

KeyEvent key(Text text, std::string raw) { return {KeyEvent::Kind::Key, std::move(text), std::move(raw)}; }

// Leading number of a CSI parameter string ("5" of "5;3"), or -1.
int firstParameter(std::string_view params) {
  int n = -1;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = (n < 0 ? 0 : n * 10) + (c - '0');
    if (n > 9999) return -1;
  }
  return n;
}

// The modifier of a key sequence's parameters ("2" of "1;2", "14;2" or,
// after SS3, "2"): 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8; 1 without one.
int modifierParameter(std::string_view params, bool csi) {
  const auto semicolon = params.find(';');
  if (semicolon == std::string_view::npos && csi) return 1;
  const int m = firstParameter(semicolon == std::string_view::npos ? params : params.substr(semicolon + 1));
  return m < 1 ? 1 : m;
}

// F4 with the modifier of its sequence: Shift, Ctrl and Alt each have a
// scan code of their own; a combination of them, or Meta, is no key.
int f4WithModifier(int modifier) {
  switch (modifier - 1) {
    case 0: return scan::F4;
    case 1: return scan::ShiftF4;
    case 2: return scan::AltF4;
    case 4: return scan::CtrlF4;
    default: return -1;
  }
}

// Final bytes shared by CSI and SS3: cursor keys and F1-F4.
int letterScanCode(char final) {
  switch (final) {
    case 'A': return scan::Up;
    case 'B': return scan::Down;
    case 'C': return scan::Right;
    case 'D': return scan::Left;
    case 'H': return scan::Home;
    case 'F': return scan::End;
    case 'P': return scan::F1;
    case 'Q': return scan::F1 + 1;
    case 'R': return scan::F1 + 2;
    case 'S': return scan::F1 + 3;
    default: return -1;
  }
}

// ESC [ n ~
int tildeScanCode(int n) {
  switch (n) {
    case 1: case 7: return scan::Home;
    case 2: return scan::Ins;
    case 3: return scan::Del;
    case 4: case 8: return scan::End;
    case 5: return scan::PgUp;
    case 6: return scan::PgDn;
    case 11: case 12: case 13: case 14: case 15: return scan::F1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return scan::F1 + 5 + (n - 17);
    case 23: return scan::F11;
    case 24: return scan::F12;
    case 26: return scan::ShiftF4;  // the Linux console's and rxvt's F14
    default: return -1;
  }
}

// The PC scan code of Alt with the key that types this printable byte
// (either shift state): the letter rows, the digit row, the punctuation keys
// and Space.
int altScanCode(char c) {
  struct Row {
    std::string_view plain, shifted;
    int first;
  };
  static constexpr Row rows[] = {
      {"qwertyuiop[]", "QWERTYUIOP{}", 16}, {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},   {"1234567890-=", "!@#$%^&*()_+", 120},
  };
  for (const Row& row : rows) {
    for (std::string_view keys : {row.plain, row.shifted})
      if (const std::size_t at = keys.find(c); at != std::string_view::npos) return row.first + static_cast<int>(at);
  }
  return c == ' ' ? 57 : -1;
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

KeyEvent KeyDecoder::single(unsigned char byte) {
  const std::string raw(1, static_cast<char>(byte));
  switch (byte) {
    case 3: return {KeyEvent::Kind::Break, "", raw};
    case 19: return {KeyEvent::Kind::Pause, "", raw};
    case 0: return key(extendedKey(scan::CtrlAt), raw);
    case '\n': return key("\r", raw);
    case 0x7F: return key("\b", raw);
    default: return key(byte >= 0x80 ? Text("?") : raw, raw);
  }
}

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes) {
  std::vector<KeyEvent> out;
  for (char c : bytes) step(static_cast<unsigned char>(c), out);
  return out;
}

void KeyDecoder::step(unsigned char b, std::vector<KeyEvent>& out) {
  if (discarding_) {
    if (b >= 0x20 && b <= 0x7E) {
      discarding_ = b <= 0x3F;  // the final byte ends the sequence
      return;
    }
    discarding_ = false;
  }
  if (held_.empty()) {
    if (b == 0x1B || utf8Length(b) != 0)
      held_.assign(1, static_cast<char>(b));
    else
      out.push_back(single(b));
    return;
  }
  if (held_[0] == '\x1b')
    escapeByte(b, out);
  else
    utf8Byte(b, out);
}

void KeyDecoder::escapeByte(unsigned char b, std::vector<KeyEvent>& out) {
  const char c = static_cast<char>(b);
  if (held_.size() == 1) {
    if (c == '[' || c == 'O') {
      held_ += c;
      return;
    }
    // Esc and a printable byte together are what the terminal sends for
    // Alt and that key: an extended key, with no character of its own.
    if (const int code = b >= 0x20 && b <= 0x7E ? altScanCode(c) : -1; code >= 0) {
      out.push_back(key(extendedKey(static_cast<unsigned char>(code)), held_ + c));
      held_.clear();
      return;
    }
    // Esc followed by a control byte: the Esc key, then that byte anew.
    out.push_back(key("\x1b", "\x1b"));
    held_.clear();
    step(b, out);
    return;
  }
  // The Linux console's F1-F5: ESC [ [ A..E.
  if (held_ == "\x1b[" && c == '[') {
    held_ += c;
    return;
  }
  if (held_.size() == 3 && held_[2] == '[') {
    if (c >= 'A' && c <= 'E') out.push_back(key(extendedKey(static_cast<unsigned char>(scan::F1 + (c - 'A'))), held_ + c));
    held_.clear();
    return;
  }
  if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
    held_ += c;
    if (held_.size() > kMaxSequence) {  // no key sends this much: skip to its end
      held_.clear();
      discarding_ = true;
    }
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    held_ += c;
    finishEscape(out);
    return;
  }
  // A control byte inside a sequence: the sequence is broken; drop it.
  held_.clear();
  step(b, out);
}

void KeyDecoder::finishEscape(std::vector<KeyEvent>& out) {
  const bool csi = held_[1] == '[';
  const char final = held_.back();
  const std::string_view params(held_.data() + 2, held_.size() - 3);
  int code = letterScanCode(final);
  if (csi && final == '~') code = tildeScanCode(firstParameter(params));
  if (csi && final == 'Z') code = scan::ShiftTab;
  if (code == scan::F4) code = f4WithModifier(modifierParameter(params, csi));
  if (!csi && final == 'M') {
    out.push_back(key("\r", held_));  // keypad Enter in application mode
  } else if (code >= 0) {
    out.push_back(key(extendedKey(static_cast<unsigned char>(code)), held_));
  }
  held_.clear();
}

void KeyDecoder::utf8Byte(unsigned char b, std::vector<KeyEvent>& out) {
  if ((b & 0xC0) != 0x80) {
    // Not a continuation: the character is broken; that byte starts anew.
    out.push_back(key("?", held_));
    held_.clear();
    step(b, out);
    return;
  }
  held_ += static_cast<char>(b);
  if (held_.size() == utf8Length(static_cast<unsigned char>(held_[0]))) finishUtf8(out);
}

void KeyDecoder::finishUtf8(std::vector<KeyEvent>& out) {
  const auto lead = static_cast<unsigned char>(held_[0]);
  char32_t cp = lead & (0x7F >> held_.size());
  for (std::size_t i = 1; i < held_.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(held_[i]) & 0x3F);
  const auto byte = cp437::fromUnicode(cp);
  const bool usable = byte && *byte >= 0x80;
  out.push_back(key(usable ? Text(1, static_cast<char>(*byte)) : Text("?"), held_));
  held_.clear();
}

std::vector<KeyEvent> KeyDecoder::flush() {
  std::vector<KeyEvent> out;
  discarding_ = false;
  if (held_.empty()) return out;
  const std::string held = takePending();
  if (held[0] != '\x1b') {
    out.push_back(key("?", held));
  } else if (held.size() == 1) {
    out.push_back(key("\x1b", held));
  } else if (held.size() == 2) {
    // ESC [ or ESC O and nothing after it in time: Alt+[ or Alt+Shift+O.
    out.push_back(key(extendedKey(static_cast<unsigned char>(altScanCode(held[1]))), held));
  }
  // A longer unfinished sequence is no key at all: its bytes must not pass
  // for typed digits and letters.
  return out;
}

std::string KeyDecoder::takePending() {
  discarding_ = false;
  std::string held;
  held.swap(held_);
  return held;
}

}  // namespace vs
