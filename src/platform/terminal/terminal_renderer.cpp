#include "platform/terminal/terminal_renderer.h"

#include "platform/terminal/cp437.h"

namespace vs {

namespace {

// Unchanged cells worth rewriting to join two runs: about what a cursor
// move costs.
constexpr int kJoinGap = 4;
// Changed cells beyond the cells a fresh draw would write at which clearing
// the terminal and drawing anew is the cheaper way.
constexpr int kClearMargin = 16;

bool clearingIsCheaper(const ScreenCells& want, const ScreenCells& have, int rows) {
  int changed = 0;
  int drawn = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      changed += want[r][c] != have[r][c];
      drawn += want[r][c] != ' ';
    }
  return changed > drawn + kClearMargin;
}

}  // namespace

void TerminalRenderer::appendGlyph(std::string& out, unsigned char byte) const {
  if (glyphs_ == GlyphSet::Unicode)
    out += cp437::toUtf8(byte);
  else
    out += cp437::toAscii(byte);
}

std::string TerminalRenderer::moveTo(int row, int column) {
  if (cursorRow_ == row && cursorColumn_ == column) return "";
  std::string move;
  if (cursorRow_ == row && column == 1) {
    move = "\r";
  } else if (cursorRow_ == row && column > cursorColumn_) {
    const int n = column - cursorColumn_;
    move = n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C";
  } else if (row == 1 && column == 1) {
    move = "\x1b[H";
  } else if (column == 1) {
    move = "\x1b[" + std::to_string(row) + "H";
  } else {
    move = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  }
  cursorRow_ = row;
  cursorColumn_ = column;
  return move;
}

std::string TerminalRenderer::render(const ScreenCells& cells, int rows) {
  std::string out;
  rows = rows < 1 ? 1 : (rows > kRows ? kRows : rows);
  if (rows != rows_) valid_ = false;
  rows_ = rows;
  cleared_ = !valid_ || clearingIsCheaper(cells, shown_, rows);
  if (cleared_) {
    // Default colours, cursor home, whole terminal blank.
    out = valid_ ? "\x1b[H\x1b[2J" : "\x1b[0m\x1b[H\x1b[2J";
    for (auto& row : shown_) row.fill(' ');
    cursorRow_ = 1;
    cursorColumn_ = 1;
    valid_ = true;
  }
  for (int r = 0; r < rows; ++r) {
    const ScreenRow& want = cells[r];
    ScreenRow& have = shown_[r];
    int c = 0;
    while (c < kColumns) {
      if (want[c] == have[c]) {
        ++c;
        continue;
      }
      int last = c;
      for (int k = c + 1; k < kColumns && k - last - 1 <= kJoinGap; ++k)
        if (want[k] != have[k]) last = k;
      out += moveTo(r + 1, c + 1);
      for (int k = c; k <= last; ++k) {
        appendGlyph(out, want[k]);
        have[k] = want[k];
      }
      // After column 80 terminals differ (pending wrap): trust no position.
      if (last + 1 == kColumns)
        forgetCursor();
      else
        cursorColumn_ = last + 2;
      c = last + 1;
    }
  }
  return out;
}

}  // namespace vs
