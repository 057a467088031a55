#pragma once
// Turns the bytes a terminal sends into key texts.
//
// Escape sequences of the cursor and function keys (the usual xterm, VT and
// Linux console forms, with or without modifiers) become extended keys: the
// byte 0, then the PC scan code. Modifiers are dropped, except on F4: F4
// and Shift+F4 change disks, so F4 with a modifier has the PC's scan code
// of that combination (Shift+F4 is 0,87: ESC [ 1 ; 2 S, ESC O 2 S,
// ESC [ 1 4 ; 2 ~, and ESC [ 2 6 ~ of the Linux console and rxvt).
// Sequences nobody asked for are dropped.
// Esc and a printable byte arriving together are Alt and that key: the
// extended key of the PC's Alt scan code (Alt+Q is 0,16; Alt+5 is 0,124),
// never the plain character. A lone Esc cannot be told from the start of a
// sequence until the rest fails to arrive; the caller waits and then calls
// flush().
//
// Single bytes: Ctrl+C is the break key and Ctrl+S the pause key (neither is
// a key text); LF is Enter (13), DEL is Backspace (8), Ctrl+@ is the
// extended key 0,3. UTF-8 input becomes the one code page byte with the
// same glyph when the code page has one above 0x7F, else '?'; so does any
// byte of 0x80 and above that is not valid UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace vs {

namespace scan {
inline constexpr unsigned char F1 = 59, F4 = 62, F10 = 68, F11 = 133, F12 = 134;
// F4 with Shift, Ctrl or Alt: told apart from F4, which changes disks.
inline constexpr unsigned char ShiftF4 = 87, CtrlF4 = 97, AltF4 = 107;
inline constexpr unsigned char Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77;
inline constexpr unsigned char End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
inline constexpr unsigned char ShiftTab = 15, CtrlAt = 3;
}  // namespace scan

inline Text extendedKey(unsigned char scanCode) { return Text{'\0', static_cast<char>(scanCode)}; }

struct KeyEvent {
  enum class Kind { Key, Break, Pause };
  Kind kind = Kind::Key;
  Text key;         // the key text (Kind::Key only)
  std::string raw;  // the bytes it came from
};

class KeyDecoder {
 public:
  // Decodes bytes as they arrive; a sequence may be split over calls.
  std::vector<KeyEvent> feed(std::string_view bytes);
  // True while the start of an unfinished sequence is held back.
  bool pending() const { return !held_.empty() || discarding_; }
  // Stops waiting for the rest of a held-back sequence: a lone Esc is the
  // Esc key, ESC [ and ESC O are Alt+[ and Alt+O, a longer unfinished
  // sequence is dropped; an unfinished UTF-8 character is '?'.
  std::vector<KeyEvent> flush();
  // The held-back bytes, undecoded; the decoder forgets them and starts
  // afresh (the rest of a sequence it was skipping goes where they go).
  std::string takePending();

  // One byte as a key on its own, without any sequence decoding.
  static KeyEvent single(unsigned char byte);

 private:
  void step(unsigned char b, std::vector<KeyEvent>& out);
  void escapeByte(unsigned char b, std::vector<KeyEvent>& out);
  void utf8Byte(unsigned char b, std::vector<KeyEvent>& out);
  void finishEscape(std::vector<KeyEvent>& out);
  void finishUtf8(std::vector<KeyEvent>& out);

  std::string held_;
  bool discarding_ = false;  // inside a sequence too long to be a key
};

}  // namespace vs
