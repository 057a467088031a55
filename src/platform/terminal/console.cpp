/*
 * Keeps a grid of cells and one cursor, shared by three kinds of output: application text, which
 * scrolls the text window; system output, which scrolls the whole screen; and command output,
 * which can be held to a rectangle. The cursor column may stand one past the right edge, so a full
 * row wraps only when another character comes. The private helpers change the model alone, and the
 * calls built on them tell the display once at the end. startCommandOutput has to come before a
 * command's first commandWrite, because it takes the copy that a form feed restores.
 */
#include "platform/terminal/console.h"

#include <algorithm>

#include "platform/failure.h"

namespace vs {

Console::Console(Display& display) : display_(display) {
  for (auto& row : cells_) row.fill(' ');
}

void Console::blankRow(int row) { cells_[row - 1].fill(' '); }

void Console::scrollRows(int top, int bottom) {
  // Rows count from 1 and cells_ from 0, so cells_[r] is the row below row r; going from the top
  // down copies each row before it is overwritten.
  for (int r = top; r < bottom; ++r) cells_[r - 1] = cells_[r];
  blankRow(bottom);
}

void Console::lineEnd() {
  state_.cursorColumn = 1;
  // Row 25 may lie below the window; a line end there still scrolls the window and brings the
  // cursor back to the window's bottom row.
  if (state_.cursorRow == kRows || state_.cursorRow == state_.windowBottom) {
    scrollRows(state_.windowTop, state_.windowBottom);
    state_.cursorRow = state_.windowBottom;
  } else {
    ++state_.cursorRow;
  }
}

void Console::putChar(unsigned char c) {
  if (state_.cursorColumn == kColumns + 1) lineEnd();
  cells_[state_.cursorRow - 1][state_.cursorColumn - 1] = c;
  ++state_.cursorColumn;
}

void Console::write(const Text& text) {
  const int room = kColumns - (state_.cursorColumn - 1);
  // Text that does not fit in the rest of the row starts on a new one: at column 71 ten characters
  // stay, eleven move down. From column 1 it simply wraps.
  if (static_cast<int>(text.size()) > room && state_.cursorColumn != 1) lineEnd();
  for (char c : text) putChar(static_cast<unsigned char>(c));
}

void Console::clearScreen() {
  for (int r = state_.windowTop; r <= state_.windowBottom; ++r) blankRow(r);
  blankRow(kRows);
  state_.cursorRow = state_.windowTop;
  state_.cursorColumn = 1;
  display_.changed();
}

void Console::setTextMode(int) {
  // The screen is always the 80 x 25 text screen: nothing to switch.
}

void Console::moveCursor(int row, int column) {
  // Row 25 can be reached whatever the window is. The check comes before the stores, so a refused
  // move leaves the cursor where it was.
  const bool rowValid = (row >= state_.windowTop && row <= state_.windowBottom) || row == kRows;
  if (!rowValid || column < 1 || column > kColumns) raiseError(err::IllegalFunctionCall);
  state_.cursorRow = row;
  state_.cursorColumn = column;
  display_.changed();
}

void Console::printText(const Text& text) {
  write(text);
  display_.changed();
}

void Console::printLine(const Text& text) {
  write(text);
  lineEnd();
  display_.changed();
}

void Console::setTextWindow(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > kRows) raiseError(err::IllegalFunctionCall);
  state_.windowTop = top;
  state_.windowBottom = bottom;
  state_.cursorRow = top;
  state_.cursorColumn = 1;
  display_.changed();
}

void Console::beep() { display_.bell(); }

void Console::systemLineEnd() {
  state_.cursorColumn = 1;
  if (state_.cursorRow == kRows)
    scrollRows(1, kRows);
  else
    ++state_.cursorRow;
}

void Console::systemWrite(const std::string& bytes) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\r':
        state_.cursorColumn = 1;
        break;
      case '\n': {
        // A line feed alone keeps the column, except that 81 becomes 80, so the full-row state
        // does not carry over to the new row.
        const int column = state_.cursorColumn;
        systemLineEnd();
        state_.cursorColumn = column > kColumns ? kColumns : column;
        break;
      }
      case '\b':
        // A full row counts as column 80 first, so a backspace from 81 lands on 79.
        if (state_.cursorColumn > kColumns) state_.cursorColumn = kColumns;
        if (state_.cursorColumn > 1) --state_.cursorColumn;
        break;
      case '\t':
        // Writes at least one blank, over what is there, up to the next stop (9, 17, 25 and so
        // on): from column 9 the cursor goes to 17.
        do {
          if (state_.cursorColumn > kColumns) systemLineEnd();
          cells_[state_.cursorRow - 1][state_.cursorColumn - 1] = ' ';
          ++state_.cursorColumn;
        } while ((state_.cursorColumn - 1) % 8 != 0);
        break;
      case 7:
        display_.bell();
        break;
      case '\f':
        break;  // a new page means nothing on the whole screen
      default:
        if (state_.cursorColumn > kColumns) systemLineEnd();
        cells_[state_.cursorRow - 1][state_.cursorColumn - 1] = c;
        ++state_.cursorColumn;
    }
  }
  display_.changed();
}

namespace {

bool inside(const ScreenArea& area, int row, int column) {
  return row >= area.top && row <= area.bottom && column >= area.left && column <= area.right + 1;
}

}  // namespace

void Console::areaLineEnd(const ScreenArea& area) {
  if (areaLineEndPending_) {
    // A line end after a line end on the last row: scroll for the first.
    areaLineEndPending_ = false;
    areaLineEnd(area);
  }
  if (state_.cursorRow < area.bottom) {
    ++state_.cursorRow;
    return;
  }
  // The scroll is left to areaPut, so output ending in one line feed does not push the area's top
  // row away.
  areaLineEndPending_ = true;
}

void Console::areaPut(unsigned char c, const ScreenArea& area) {
  // The wrap has to come before the pending check, since wrapping on the last row is itself what
  // makes a scroll due for this character.
  if (state_.cursorColumn > area.right) {
    state_.cursorColumn = area.left;
    areaLineEnd(area);
  }
  if (areaLineEndPending_) {
    areaLineEndPending_ = false;
    for (int r = area.top; r < area.bottom; ++r)
      std::copy(cells_[r].begin() + area.left - 1, cells_[r].begin() + area.right, cells_[r - 1].begin() + area.left - 1);
    std::fill(cells_[area.bottom - 1].begin() + area.left - 1, cells_[area.bottom - 1].begin() + area.right, ' ');
  }
  cells_[state_.cursorRow - 1][state_.cursorColumn - 1] = c;
  ++state_.cursorColumn;
}

void Console::startCommandOutput() {
  beforeCommand_ = cells_;
  areaLineEndPending_ = false;
}

void Console::commandWrite(const std::string& bytes, const ScreenArea& area) {
  if (area == kWholeScreen) {
    systemWrite(bytes);
    return;
  }
  // The cursor may have been left elsewhere on the screen; a scroll still pending belonged to the
  // old position and is dropped with it.
  if (!inside(area, state_.cursorRow, state_.cursorColumn)) {
    state_.cursorRow = area.top;
    state_.cursorColumn = area.left;
    areaLineEndPending_ = false;
  }
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\r':
        state_.cursorColumn = area.left;
        break;
      case '\n':
        areaLineEnd(area);
        break;
      case '\b':
        if (state_.cursorColumn > area.right) state_.cursorColumn = area.right;
        if (state_.cursorColumn > area.left) --state_.cursorColumn;
        break;
      case '\t':
        // Stops count from the screen's column 1, not the area's left: with left at 5, a tab there
        // goes to 9. The blanks end at the right edge instead of wrapping.
        do areaPut(' ', area);
        while ((state_.cursorColumn - 1) % 8 != 0 && state_.cursorColumn <= area.right);
        break;
      case 7:
        display_.bell();
        break;
      case '\f':
        for (int r = area.top; r <= area.bottom; ++r)
          std::copy(beforeCommand_[r - 1].begin() + area.left - 1, beforeCommand_[r - 1].begin() + area.right,
                    cells_[r - 1].begin() + area.left - 1);
        state_.cursorRow = area.top;
        state_.cursorColumn = area.left;
        areaLineEndPending_ = false;
        break;
      default:
        areaPut(c, area);
    }
  }
  display_.changed();
}

void Console::placeCursor(int row, int column) {
  // Clamps where moveCursor would raise, and ignores the text window: row 30 becomes 25, column 0
  // becomes 1.
  state_.cursorRow = row < 1 ? 1 : (row > kRows ? kRows : row);
  state_.cursorColumn = column < 1 ? 1 : (column > kColumns ? kColumns : column);
  display_.changed();
}

void Console::endLine() {
  lineEnd();
  display_.changed();
}

std::string Console::rowText(int row) const {
  const auto& r = cells_[row - 1];
  return std::string(r.begin(), r.end());
}

}  // namespace vs
