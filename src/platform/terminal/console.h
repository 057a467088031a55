#pragma once
// The text screen: an exact model of the 25 x 80 cell screen with its cursor
// and text window, and the Display that shows the model to the user.
//
// All application output goes through Console; the Display only renders what
// the model holds (a terminal, or nothing at all in the scenario tests).

#include <array>
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace vs {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct ConsoleState {
  int cursorRow = 1;      // 1..25
  int cursorColumn = 1;   // 1..81; 81: the row is full, the next character ends the line first
  int windowTop = 1;      // 1..25
  int windowBottom = 24;  // windowTop..25
};

// A rectangle of the screen, rows and columns 1-based and inclusive.
struct ScreenArea {
  int top = 1;
  int bottom = kRows;
  int left = 1;
  int right = kColumns;
  bool operator==(const ScreenArea&) const = default;
};
inline constexpr ScreenArea kWholeScreen{};

using ScreenRow = std::array<unsigned char, kColumns>;
using ScreenCells = std::array<ScreenRow, kRows>;

// Where the model is shown. Implementations may render at once or defer
// until flush(); the console calls changed() after every change of cells or
// cursor.
class Display {
 public:
  virtual ~Display() = default;
  virtual void changed() {}
  virtual void flush() {}
  virtual void bell() {}
  // The display cursor: hidden while the application runs, shown at the
  // model's cursor while an external command runs.
  virtual void setCursorVisible(bool) {}
  // True when standard output is not the user's terminal.
  virtual bool outputRedirected() const { return false; }
};

class Console {
 public:
  explicit Console(Display& display);

  // Operations of the application.
  void clearScreen();
  void setTextMode(int mode);
  void moveCursor(int row, int column);       // Failure 5 when out of range
  void printText(const Text& text);
  void printLine(const Text& text);
  void setTextWindow(int top, int bottom);    // Failure 5 when invalid
  void beep();

  // Plain system-console output over the whole screen (teletype rules):
  // used for "*Break*", the fatal messages and what a child program prints.
  // Wraps at column 80, a line feed on row 25 scrolls rows 1..25, carriage
  // return, backspace, tab and bell act; other bytes are put into cells.
  void systemWrite(const std::string& bytes);
  void systemLineEnd();

  // Where the next command's output goes: the screen that runs it says
  // which of its rows and columns it leaves the command (the labeling
  // screen rows 14 to 19, columns 1 to 61; the disk view rows 17 and 18);
  // the whole screen when none says. The command shell takes it for one
  // run and puts the whole screen back.
  void keepCommandOutputTo(const ScreenArea& area) { commandArea_ = area; }
  const ScreenArea& commandArea() const { return commandArea_; }
  // What a child program prints, with teletype rules inside `area`: over
  // the whole screen as systemWrite; in a smaller area it wraps at the
  // area's right column, a line end on its last row scrolls the area alone
  // and only once more output follows it, and a form feed puts the area
  // back as it was when the command began (startCommandOutput) and starts
  // again at its top left. Nothing outside the area changes.
  void startCommandOutput();
  void commandWrite(const std::string& bytes, const ScreenArea& area);

  // Cursor read-back after a child program: sets cursorRow/cursorColumn
  // directly (row 1..25, column 1..80).
  void placeCursor(int row, int column);
  // The application's line end (scrolls the text window only), for the
  // cursor read-back after a child program.
  void endLine();

  const ConsoleState& state() const { return state_; }
  const ScreenCells& cells() const { return cells_; }
  unsigned char cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  // Row `row` (1-based) as 80 bytes.
  std::string rowText(int row) const;
  Display& display() { return display_; }

 private:
  void putChar(unsigned char c);
  void lineEnd();
  void scrollRows(int top, int bottom);
  void blankRow(int row);
  void write(const Text& text);
  void areaLineEnd(const ScreenArea& area);
  void areaPut(unsigned char c, const ScreenArea& area);

  Display& display_;
  ConsoleState state_;
  ScreenCells cells_{};
  ScreenArea commandArea_;
  bool areaLineEndPending_ = false;  // a line end on the area's last row, not yet scrolled
  ScreenCells beforeCommand_{};      // the cells when the command began
};

}  // namespace vs
