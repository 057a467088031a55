#include "platform/terminal/terminal_display.h"

#include <unistd.h>

#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_mode.h"

namespace vs {

namespace {

constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";

}  // namespace

TerminalDisplay::TerminalDisplay(int outFd, GlyphSet glyphs, TerminalSession* session)
    : outFd_(outFd), session_(session), outputIsTerminal_(isatty(outFd) == 1), renderer_(glyphs) {}

TerminalDisplay::TerminalDisplay(int outFd, TerminalSession* session)
    : TerminalDisplay(outFd, terminalUsesUtf8() ? GlyphSet::Unicode : GlyphSet::Ascii, session) {}

void TerminalDisplay::emit(const std::string& bytes) {
  if (bytes.empty() || outputGone_) return;
  if (!writeAll(outFd_, bytes)) {
    outputGone_ = true;  // hung up or closed: nothing more to show
    return;
  }
  bytesWritten_ += bytes.size();
}

void TerminalDisplay::showNotice(TerminalSize size) {
  std::string notice = "Please enlarge the terminal to " + std::to_string(kNeededColumns) + "x" +
                       std::to_string(kNeededRows) + " (now " + std::to_string(size.columns) + "x" +
                       std::to_string(size.rows) + ")";
  if (static_cast<int>(notice.size()) > size.columns) notice.resize(static_cast<std::size_t>(size.columns));
  emit("\x1b[0m\x1b[H\x1b[2J" + notice);
}

void TerminalDisplay::handleRepaintRequest() {
  if (!signals::takeRepaintRequest()) return;
  if (session_) session_->reenter();
  if (!outputIsTerminal_) return;  // a capture needs no repaint
  renderer_.invalidate();
  dirty_ = true;
  emit(cursorVisible_ ? kShowCursor : kHideCursor);
  const auto size = terminalSize(outFd_);
  tooSmall_ = size && !fitsScreen(*size);
  if (tooSmall_) showNotice(*size);
}

std::string TerminalDisplay::cursorToModel() {
  const ConsoleState& s = console_->state();
  return renderer_.moveTo(s.cursorRow, s.cursorColumn > kColumns ? kColumns : s.cursorColumn);
}

void TerminalDisplay::flush() {
  handleRepaintRequest();
  if (!console_ || !dirty_ || tooSmall_) return;
  dirty_ = false;
  std::string out = renderer_.render(console_->cells());
  if (cursorVisible_) out += cursorToModel();
  emit(out);
}

void TerminalDisplay::bell() {
  flush();
  emit("\a");
}

void TerminalDisplay::setCursorVisible(bool visible) {
  flush();
  cursorVisible_ = visible;
  if (!outputIsTerminal_ || !console_) return;
  emit(visible ? cursorToModel() + kShowCursor : std::string(kHideCursor));
}

void TerminalDisplay::finish() {
  flush();
  if (!console_) return;
  if (tooSmall_) {
    emit("\r\n");
    return;
  }
  const ConsoleState& s = console_->state();
  if (s.cursorColumn <= kColumns)
    emit(renderer_.moveTo(s.cursorRow, s.cursorColumn));
  else if (s.cursorRow < kRows)
    emit(renderer_.moveTo(s.cursorRow + 1, 1));
  else
    emit(renderer_.moveTo(kRows, kColumns) + "\r\n");
}

}  // namespace vs
