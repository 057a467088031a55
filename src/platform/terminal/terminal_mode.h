#pragma once
// The terminal the program runs on: its size, its character set, and the
// raw mode it is put into for the run and restored from on every way out.
//
// main() opens one TerminalSession before anything is drawn and restores
// it after the last output. Should the program end without that (exit()
// elsewhere, an uncaught exception), an exit hook and the terminate handler
// restore the terminal all the same. A stop (SIGTSTP) gives the shell its
// terminal back in the mode it had; the display re-enters raw mode and
// repaints once the program continues.

#include <optional>
#include <string>
#include <string_view>

namespace vs {

struct TerminalSize {
  int columns;
  int rows;
};

// The smallest terminal the program runs on. The screen has 25 rows; on 24
// the last one, which no screen draws on, is not shown.
inline constexpr int kNeededColumns = 80;
inline constexpr int kNeededRows = 24;

// The window size of a terminal; nullopt when fd is not a terminal or it
// reports no size.
std::optional<TerminalSize> terminalSize(int fd);
inline bool fitsScreen(TerminalSize s) { return s.columns >= kNeededColumns && s.rows >= kNeededRows; }

// The message for standard error (newline included) when standard output
// is a terminal smaller than 80x24, saying how to make it larger; nullopt
// when the program can start.
std::optional<std::string> terminalTooSmallMessage(int outFd = 1);

// True when the user's locale encodes characters as UTF-8. Leaves the
// program's own locale as it was.
bool terminalUsesUtf8();

// Writes all bytes, retrying after interruptions; false when the output is
// gone (hang-up, closed pipe).
bool writeAll(int fd, std::string_view bytes);

class TerminalSession {
 public:
  explicit TerminalSession(int inFd = 0, int outFd = 1);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Installs the signal handlers, saves the input terminal's modes and
  // puts it into raw mode (no echo, no line editing, Ctrl+C and Ctrl+S as
  // plain bytes), and hides the cursor. Skips what does not apply when
  // input or output is not a terminal.
  void open();
  // The saved modes back and the cursor shown; idempotent.
  void restore();
  // Raw mode again after the program was stopped and continued.
  void reenter();
  // The bytes that push the user's window title, so that the program may
  // set its own; "" when it is pushed already (or output is no terminal).
  // restore() pops it on every way out, a stop included: after a continue
  // it is pushed again here.
  std::string pushUserTitle();
  bool holdsUserTitle() const;

  bool inputIsTerminal() const { return inputIsTerminal_; }
  bool outputIsTerminal() const { return outputIsTerminal_; }

 private:
  int inFd_;
  int outFd_;
  bool inputIsTerminal_;
  bool outputIsTerminal_;
  bool opened_ = false;
};

}  // namespace vs
