#pragma once
// Turns the cell model into terminal output, writing only the cells that
// differ from what the terminal already shows. Runs of changed cells on a
// row are written in one go (short unchanged gaps included, when that is
// cheaper than a cursor move), and the cursor is moved only where the next
// run does not start right behind the last one.
//
// Every byte of a cell goes out as its glyph (UTF-8 or an ASCII stand-in);
// no byte of the model ever reaches the terminal as a control byte.

#include <string>

#include "platform/terminal/console.h"

namespace vs {

enum class GlyphSet { Unicode, Ascii };

class TerminalRenderer {
 public:
  explicit TerminalRenderer(GlyphSet glyphs) : glyphs_(glyphs) {}

  // The output that brings the terminal from what it shows to `cells`, of
  // which the top `rows` rows are shown (24 on a terminal of 24 rows, where
  // row 25 stays in the model only). The first render, the first after
  // invalidate() and the first with another number of rows clear the
  // terminal and draw everything.
  std::string render(const ScreenCells& cells, int rows = kRows);
  // The output that puts the terminal's cursor at (row, column), 1-based;
  // "" when it already stands there.
  std::string moveTo(int row, int column);
  // What the terminal shows is unknown (resized, continued, overdrawn).
  void invalidate() { valid_ = false; }
  // The terminal's cursor position is unknown.
  void forgetCursor() { cursorRow_ = 0; }
  // Whether the last render cleared the whole terminal, beyond the 80x25
  // cells too.
  bool clearedLastTime() const { return cleared_; }

 private:
  void appendGlyph(std::string& out, unsigned char byte) const;

  GlyphSet glyphs_;
  ScreenCells shown_{};
  bool valid_ = false;
  bool cleared_ = false;
  int rows_ = kRows;
  int cursorRow_ = 0;  // 0: unknown
  int cursorColumn_ = 0;
};

}  // namespace vs
