#pragma once
// What a child program prints, made fit for the console's teletype output:
// printable bytes (CP437 included, so every byte from 0x80 up), carriage
// return, line feed, backspace, tab, form feed and bell pass; escape sequences and the
// other control bytes are dropped, so a child can never move the cursor,
// change colours or clear the screen behind the model's back.
//
// The filter keeps its place between chunks: a sequence split across two
// reads is still dropped whole.

#include <string>
#include <string_view>

namespace vs {

class TeletypeFilter {
 public:
  // The bytes of `chunk` that pass, in order.
  std::string feed(std::string_view chunk);

 private:
  enum class State {
    Plain,
    Escape,        // after ESC
    Intermediate,  // ESC, then bytes 0x20..0x2F, until a final byte
    Control,       // ESC [ parameters, until a final byte 0x40..0x7E
    String,        // ESC ] (and DCS, SOS, PM, APC) until BEL or ESC backslash
    StringEscape,  // ESC inside a string: a backslash ends it
  };

  void text(unsigned char c, std::string& out);
  void afterEscape(unsigned char c, std::string& out);

  State state_ = State::Plain;
};

}  // namespace vs
