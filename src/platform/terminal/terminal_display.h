#pragma once
// The console model shown on a real terminal: the 80x25 screen at the top
// left, drawn by difference so a change costs bytes in proportion to its
// size. A terminal of 24 rows (the size most terminals open at) shows rows
// 1 to 24 exactly as a larger one; row 25, which no screen draws on, stays
// in the model and is shown once the terminal has it.
//
// Changes are collected and rendered at flush(), which the keyboard calls
// whenever the program is about to wait. A resize (SIGWINCH) or a continue
// after a stop (SIGCONT) repaints everything; while the terminal is smaller
// than 80x25 only a one-line notice is shown, and the screen comes back
// once it fits again.
//
// When standard output is not a terminal the same output is written (so a
// capture replays the screens), without size checks and cursor switching.
//
// What the stack drives hold is shown outside the 80x25 cells, which stay
// as they are: in the terminal's title (the user's title pushed first and
// popped by the session on every way out) and on a status line in row 26
// when the terminal has one (checked at start and at every resize, drawn
// again after every repaint, erased at the end). Neither is shown on a
// terminal too small for the screen, nor in a capture. Smaller than 80x24
// is too small.

#include <cstdint>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_renderer.h"

namespace vs {

class TerminalSession;

class TerminalDisplay : public Display {
 public:
  // `session` (may be null) is put back into raw mode after a continue.
  TerminalDisplay(int outFd, GlyphSet glyphs, TerminalSession* session = nullptr);
  // Glyphs chosen by the user's locale.
  explicit TerminalDisplay(int outFd = 1, TerminalSession* session = nullptr);

  // The model to show; call once, right after constructing the Console.
  void attach(const Console& console) { console_ = &console; }

  void changed() override { dirty_ = true; }
  void flush() override;
  void bell() override;
  void setCursorVisible(bool visible) override;
  bool outputRedirected() const override { return !outputIsTerminal_; }

  // The last changes drawn and the terminal's cursor put where the output
  // ended (the start of the next row when the last row is full), so the
  // shell continues below the program's screen.
  void finish();

  // What the stack drives hold: the status line and the title, outside
  // bytes made safe here; "" for none. Shown at the next flush.
  void showDriveStatus(const std::string& statusLine, const std::string& title);

  // Everything written to the terminal so far.
  std::uint64_t bytesWritten() const { return bytesWritten_; }

 private:
  void emit(const std::string& bytes);
  void handleRepaintRequest();
  void showNotice(TerminalSize size);
  std::string cursorToModel();
  std::string titleOutput();
  std::string statusLineOutput();
  void checkStatusRow();

  int outFd_;
  TerminalSession* session_;
  bool outputIsTerminal_;
  TerminalRenderer renderer_;
  const Console* console_ = nullptr;
  bool dirty_ = true;
  bool tooSmall_ = false;
  bool cursorVisible_ = false;
  bool outputGone_ = false;
  bool utf8_;
  std::string statusLine_;
  std::string title_;
  bool statusRow_ = false;       // the terminal has a row under the screen
  int shownRows_ = kRows;        // 24 on a terminal of 24 rows
  bool statusShown_ = false;     // the status line stands there now
  bool statusPending_ = false;   // to be drawn (or erased) at the next flush
  bool titlePending_ = false;
  std::uint64_t bytesWritten_ = 0;
};

}  // namespace vs
