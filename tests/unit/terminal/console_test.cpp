#include <gtest/gtest.h>

#include "failure_of.h"

#include "platform/terminal/console.h"
#include "platform/failure.h"

namespace vs {
namespace {

using vs::testing::failureOf;

class ConsoleTest : public ::testing::Test {
 protected:
  Display display;
  Console console{display};

  int row() const { return console.state().cursorRow; }
  int column() const { return console.state().cursorColumn; }
  static Text repeat(char c, int n) { return Text(static_cast<std::size_t>(n), c); }
};

TEST_F(ConsoleTest, FitRuleAndLineEnd) {
  struct Case {
    int row, column;
    int length;
    bool line;
    int endRow, endColumn, firstRow, firstColumn;
  };
  const Case cases[] = {
      {10, 1, 80, true, 11, 1, 10, 1},   // 80 characters end the row once
      {10, 1, 80, false, 10, 81, 10, 1}, // past-the-end position, no move yet
      {5, 50, 31, true, 6, 1, 5, 50},    // fits exactly in the room left
      {5, 50, 32, true, 7, 1, 6, 1},     // does not fit: starts the next row
      {5, 1, 0, true, 6, 1, 5, 1},       // an empty line only ends the line
      {5, 1, 100, false, 6, 21, 5, 1},   // longer than a row wraps from column 1
  };
  for (const auto& c : cases) {
    console.clearScreen();
    console.moveCursor(c.row, c.column);
    const Text text = repeat('x', c.length);
    if (c.line) {
      console.printLine(text);
    } else {
      console.printText(text);
    }
    EXPECT_EQ(row(), c.endRow) << c.row << "," << c.column << " len " << c.length;
    EXPECT_EQ(column(), c.endColumn) << c.row << "," << c.column << " len " << c.length;
    if (c.length > 0) {
      EXPECT_EQ(console.cell(c.firstRow, c.firstColumn), 'x');
    }
  }
}

TEST_F(ConsoleTest, FullRowThenLineWritesNextRow) {
  console.clearScreen();
  console.printText(repeat('a', 80));
  console.printLine("X");
  EXPECT_EQ(console.cell(2, 1), 'X');
  EXPECT_EQ(row(), 3);
}

TEST_F(ConsoleTest, WindowScrollKeepsRowsOutside) {
  for (int r = 1; r <= 25; ++r) {
    console.moveCursor(r, 1);
    console.printText(Text(1, static_cast<char>('A' + r - 1)));
  }
  console.setTextWindow(7, 16);
  EXPECT_EQ(row(), 7);
  EXPECT_EQ(column(), 1);
  console.moveCursor(16, 1);
  console.printLine("new");
  EXPECT_EQ(row(), 16);
  EXPECT_EQ(column(), 1);
  EXPECT_EQ(console.cell(7, 1), 'H');   // row 8 moved up
  EXPECT_EQ(console.cell(15, 1), 'n');  // the written row moved up too
  EXPECT_EQ(console.cell(16, 1), ' ');  // a fresh blank row
  EXPECT_EQ(console.cell(6, 1), 'F');
  EXPECT_EQ(console.cell(17, 1), 'Q');

  console.moveCursor(25, 1);
  console.printLine("");  // row 25 scrolls the window and lands on its bottom
  EXPECT_EQ(row(), 16);
  EXPECT_EQ(console.cell(25, 1), 'Y');
}

TEST_F(ConsoleTest, LineEndBelowWindowMovesWithoutScrolling) {
  console.setTextWindow(7, 16);
  console.moveCursor(25, 1);
  console.setTextWindow(1, 24);
  console.moveCursor(20, 1);
  console.setTextWindow(7, 16);
  // The cursor is now at 7,1 (setting the window moves it); place it on 20
  // as a child's output would.
  console.placeCursor(20, 1);
  console.printLine("z");
  EXPECT_EQ(row(), 21);
  EXPECT_EQ(console.cell(20, 1), 'z');
}

TEST_F(ConsoleTest, MoveCursorAndWindowRanges) {
  console.setTextWindow(7, 16);
  EXPECT_EQ(failureOf([&] { console.moveCursor(18, 36); }), 5);
  EXPECT_EQ(failureOf([&] { console.moveCursor(25, 1); }), 0);
  EXPECT_EQ(failureOf([&] { console.moveCursor(13, 81); }), 5);
  EXPECT_EQ(failureOf([&] { console.moveCursor(0, 1); }), 5);
  EXPECT_EQ(row(), 25);  // failed moves changed nothing
  EXPECT_EQ(failureOf([&] { console.setTextWindow(10, 9); }), 5);
  EXPECT_EQ(failureOf([&] { console.setTextWindow(1, 26); }), 5);
  EXPECT_EQ(console.state().windowTop, 7);
  console.setTextWindow(1, 24);
  EXPECT_EQ(row(), 1);
  EXPECT_EQ(failureOf([&] { console.moveCursor(24, 80); }), 0);
}

TEST_F(ConsoleTest, ClearScreenBlanksWindowAndRow25) {
  for (int r = 1; r <= 25; ++r) {
    console.moveCursor(r, 1);
    console.printText("#");
  }
  console.setTextWindow(7, 16);
  console.clearScreen();
  EXPECT_EQ(row(), 7);
  EXPECT_EQ(console.cell(6, 1), '#');
  EXPECT_EQ(console.cell(7, 1), ' ');
  EXPECT_EQ(console.cell(16, 1), ' ');
  EXPECT_EQ(console.cell(17, 1), '#');
  EXPECT_EQ(console.cell(24, 1), '#');
  EXPECT_EQ(console.cell(25, 1), ' ');
}

TEST_F(ConsoleTest, TextModeChangesNothing) {
  console.clearScreen();
  console.moveCursor(4, 9);
  console.printText("abc");
  console.setTextMode(0);
  EXPECT_EQ(row(), 4);
  EXPECT_EQ(column(), 12);
  EXPECT_EQ(console.cell(4, 9), 'a');
}

TEST_F(ConsoleTest, SystemWriteWrapsAndScrollsWholeScreen) {
  console.clearScreen();
  console.moveCursor(1, 1);
  console.printText("top");
  console.moveCursor(25, 75);
  console.systemWrite("*Break*");  // wraps past column 80 and scrolls rows 1..25
  EXPECT_EQ(console.rowText(24).substr(74), "*Break");
  EXPECT_EQ(console.rowText(25).substr(0, 2), "* ");
  EXPECT_EQ(console.cell(1, 1), ' ');  // "top" scrolled away
  console.systemWrite("\r\nab\bc\tX");
  EXPECT_EQ(console.rowText(25).substr(0, 10), "ac      X ");
}

// A command's output inside the rows and columns its screen leaves it:
// wrapped at the area's right column, scrolled inside the area only, and
// only when more output follows a line end on its last row; a form feed
// starts the area afresh. Nothing outside the area ever changes.
TEST_F(ConsoleTest, CommandOutputKeepsToItsArea) {
  const ScreenArea area{14, 16, 1, 10};
  struct Case {
    const char* what;
    std::string output;
    std::vector<std::string> rows;  // rows 14 to 16, columns 1 to 10
    int endRow, endColumn;
  };
  const Case cases[] = {
      {"lines", "one\r\ntwo\r\n", {"one", "two", ""}, 16, 1},
      {"wrapped at the right column", "abcdefghijKLM", {"abcdefghij", "KLM", ""}, 15, 4},
      {"a line end on the last row waits", "a\r\nb\r\nc\r\n", {"a", "b", "c"}, 16, 1},
      {"and scrolls the area once more follows", "a\r\nb\r\nc\r\nd", {"b", "c", "d"}, 16, 2},
      {"many lines scroll inside", "1\r\n2\r\n3\r\n4\r\n5\r\n6", {"4", "5", "6"}, 16, 2},
      {"a form feed starts afresh", "a\r\nb\r\nc\r\n\fnew", {"new", "", ""}, 14, 4},
      {"backspace and tab stay inside", "ab\b\bX\tY", {"X       Y", "", ""}, 14, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Console screen(display);
    for (int r = 1; r <= kRows; ++r) {
      screen.moveCursor(r, 1);
      screen.printText(repeat('#', kColumns));
    }
    screen.moveCursor(14, 1);
    for (int r = 14; r <= 16; ++r)
      for (int col = 1; col <= 10; ++col) {
        screen.moveCursor(r, col);
        screen.printText(" ");
      }
    screen.moveCursor(14, 1);
    screen.startCommandOutput();
    screen.commandWrite(c.output, area);
    for (int r = 1; r <= kRows; ++r) {
      const std::string text = screen.rowText(r);
      if (r < 14 || r > 16) {
        EXPECT_EQ(text, repeat('#', kColumns)) << "row " << r;
        continue;
      }
      std::string inside = c.rows[static_cast<std::size_t>(r - 14)];
      inside.resize(10, ' ');
      EXPECT_EQ(text.substr(0, 10), inside) << "row " << r;
      EXPECT_EQ(text.substr(10), repeat('#', kColumns - 10)) << "row " << r;
    }
    EXPECT_EQ(screen.state().cursorRow, c.endRow);
    EXPECT_EQ(screen.state().cursorColumn, c.endColumn);
  }
  // The new page is the area as the command found it (the disk view's rule
  // and brackets), not blanks.
  console.moveCursor(15, 5);
  console.printText(">");
  console.moveCursor(14, 1);
  console.startCommandOutput();
  console.commandWrite("over everything\r\nand more\r\n\fagain", area);
  EXPECT_EQ(console.rowText(14).substr(0, 10), "again     ");
  EXPECT_EQ(console.rowText(15).substr(0, 10), "    >     ");
}

}  // namespace
}  // namespace vs
