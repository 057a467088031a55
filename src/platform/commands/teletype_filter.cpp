#include "platform/commands/teletype_filter.h"

namespace vs {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kBell = 0x07;
constexpr unsigned char kCancel = 0x18;     // CAN: abandons a sequence
constexpr unsigned char kSubstitute = 0x1A; // SUB: likewise

bool passesAsText(unsigned char c) {
  if (c >= 0x20 && c != 0x7F) return true;  // printable, and CP437 from 0x80
  return c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == '\f' || c == kBell;
}

}  // namespace

void TeletypeFilter::text(unsigned char c, std::string& out) {
  if (c == kEscape)
    state_ = State::Escape;
  else if (passesAsText(c))
    out.push_back(static_cast<char>(c));
}

void TeletypeFilter::afterEscape(unsigned char c, std::string& out) {
  if (c == '[')
    state_ = State::Control;
  else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')
    state_ = State::String;
  else if (c >= 0x20 && c <= 0x2F)
    state_ = State::Intermediate;
  else if (c == kEscape)
    state_ = State::Escape;
  else if (c >= 0x30 && c <= 0x7E)
    state_ = State::Plain;  // ESC and one character
  else {
    // Not a sequence after all: the ESC is dropped, the byte counts.
    state_ = State::Plain;
    text(c, out);
  }
}

std::string TeletypeFilter::feed(std::string_view chunk) {
  std::string out;
  out.reserve(chunk.size());
  for (char ch : chunk) {
    const auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::Plain:
        text(c, out);
        break;
      case State::Escape:
        afterEscape(c, out);
        break;
      case State::Intermediate:
      case State::Control: {
        const bool parameter = state_ == State::Control ? (c >= 0x20 && c <= 0x3F) : (c >= 0x20 && c <= 0x2F);
        if (parameter) break;
        if (c >= 0x30 && c <= 0x7E) {
          state_ = State::Plain;  // the final byte
        } else if (c == kEscape) {
          state_ = State::Escape;
        } else {
          // A malformed sequence ends here; the byte that ended it is
          // ordinary output again (CAN and SUB are dropped as controls).
          state_ = State::Plain;
          text(c, out);
        }
        break;
      }
      case State::String:
        if (c == kBell || c == kCancel || c == kSubstitute)
          state_ = State::Plain;
        else if (c == kEscape)
          state_ = State::StringEscape;
        break;
      case State::StringEscape:
        // ESC backslash ends the string; any other ESC abandons it and
        // starts a new sequence, as terminals do.
        if (c == '\\')
          state_ = State::Plain;
        else
          afterEscape(c, out);
        break;
    }
  }
  return out;
}

}  // namespace vs
