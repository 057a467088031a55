/*
 * Collects changes as flags and turns them into one string of terminal output per flush. A flush
 * first answers a repaint request, which measures the terminal again and marks everything for
 * drawing, then puts together title, changed cells, status line and cursor in that order.
 * Everything written goes through emit(), which stays silent after the first failed write. The row
 * limits found by checkStatusRow() decide what is drawn and where the cursor may go.
 */
#include "platform/terminal/terminal_display.h"

#include <unistd.h>

#include "platform/terminal/safe_text.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_mode.h"

namespace vs {

namespace {

constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr int kStatusRow = kRows + 1;
constexpr std::size_t kLongestTitle = 200;

// The cursor to the status row, and that row blanked.
std::string toBlankStatusRow() { return "\x1b[" + std::to_string(kStatusRow) + "H\x1b[2K"; }

}  // namespace

TerminalDisplay::TerminalDisplay(int outFd, GlyphSet glyphs, TerminalSession* session)
    : outFd_(outFd),
      session_(session),
      outputIsTerminal_(isatty(outFd) == 1),
      renderer_(glyphs),
      utf8_(glyphs == GlyphSet::Unicode) {
  checkStatusRow();
}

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
  // Cut to the width so that it stays on one row: 30 columns get the first 30 characters.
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
  // A stop gave the user's title back; the screen is drawn anew.
  checkStatusRow();
  statusShown_ = false;
  statusPending_ = true;
  titlePending_ = true;
}

void TerminalDisplay::checkStatusRow() {
  const auto size = outputIsTerminal_ ? terminalSize(outFd_) : std::nullopt;
  // With 80 columns, 26 rows have a status row, 25 rows have none, and 24 rows also lower
  // shownRows_ to 24.
  statusRow_ = size && size->rows > kRows && size->columns >= kColumns;
  // A terminal of 24 rows shows rows 1 to 24; row 25 stays in the model.
  shownRows_ = size && size->rows < kRows ? size->rows : kRows;
}

void TerminalDisplay::showDriveStatus(const std::string& statusLine, const std::string& title) {
  std::string line = terminalSafeText(statusLine, utf8_, kColumns);
  std::string safeTitle = terminalSafeText(title, utf8_, kLongestTitle);
  // The safe forms are compared, so showing the same status again causes no output.
  if (line != statusLine_) {
    statusLine_ = std::move(line);
    statusPending_ = true;
  }
  if (safeTitle != title_) {
    title_ = std::move(safeTitle);
    titlePending_ = true;
  }
}

// The title is replaced only while the session holds the user's own, as otherwise it could not be
// given back.
std::string TerminalDisplay::titleOutput() {
  if (!titlePending_) return "";
  titlePending_ = false;
  if (!session_ || title_.empty()) return "";
  std::string out = session_->pushUserTitle();
  if (!session_->holdsUserTitle()) return "";
  return out + "\x1b]2;" + title_ + "\a";
}

std::string TerminalDisplay::statusLineOutput() {
  if (!statusPending_) return "";
  statusPending_ = false;
  // An empty line is drawn only to erase one that is still standing.
  if (!outputIsTerminal_ || !statusRow_ || (statusLine_.empty() && !statusShown_)) return "";
  std::string out = toBlankStatusRow();
  // Without autowrap a line that came out wider than counted cannot
  // scroll the screen.
  if (!statusLine_.empty()) out += "\x1b[?7l" + statusLine_ + "\x1b[?7h";
  statusShown_ = !statusLine_.empty();
  // The cursor now stands in the status row, not where the renderer left it, so its next move must
  // not count on the old position.
  renderer_.forgetCursor();
  return out;
}

// The model's cursor can lie outside what is shown: row 25 on a 24-row terminal becomes row 24,
// and column 81, after a full row, becomes 80.
std::string TerminalDisplay::cursorToModel() {
  const ConsoleState& s = console_->state();
  return renderer_.moveTo(s.cursorRow > shownRows_ ? shownRows_ : s.cursorRow,
                          s.cursorColumn > kColumns ? kColumns : s.cursorColumn);
}

void TerminalDisplay::flush() {
  handleRepaintRequest();
  // Returning here keeps dirty_ and the pending flags set, so the changes made behind the notice
  // are drawn once the terminal fits.
  if (!console_ || tooSmall_) return;
  std::string out = titleOutput();
  const bool changedCells = dirty_;
  if (dirty_) {
    dirty_ = false;
    out += renderer_.render(console_->cells(), shownRows_);
    // Clearing the screen wiped the status row too; marking it here, before statusLineOutput(),
    // redraws it in this same flush.
    if (renderer_.clearedLastTime()) {
      statusShown_ = false;
      statusPending_ = true;
    }
  }
  out += statusLineOutput();
  // The cursor may have moved without a cell changing.
  if (cursorVisible_ && (changedCells || !out.empty())) out += cursorToModel();
  emit(out);
}

void TerminalDisplay::bell() {
  flush();
  emit("\a");
}

void TerminalDisplay::setCursorVisible(bool visible) {
  // Pending changes go out under the old visibility. When showing, the cursor is moved first, so
  // it does not appear at a stale place.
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
  // The shell goes on below the screen, where the status line was.
  if (statusShown_) {
    emit(toBlankStatusRow());
    statusShown_ = false;
    renderer_.forgetCursor();
  }
  // Below the rows shown (row 25 on 24 rows), the shell gets a fresh last row.
  const ConsoleState& s = console_->state();
  // Going to the last column and then sending CR LF leaves the row's text alone and scrolls if it
  // is the terminal's last. A full row 10 needs no scroll: the shell starts at row 11, column 1.
  if (s.cursorRow > shownRows_)
    emit(renderer_.moveTo(shownRows_, kColumns) + "\r\n");
  else if (s.cursorColumn <= kColumns)
    emit(renderer_.moveTo(s.cursorRow, s.cursorColumn));
  else if (s.cursorRow < shownRows_)
    emit(renderer_.moveTo(s.cursorRow + 1, 1));
  else
    emit(renderer_.moveTo(shownRows_, kColumns) + "\r\n");
}

}  // namespace vs
