#include "platform/terminal/terminal_display.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include "platform/terminal/cp437.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_renderer.h"
#include "replay_terminal.h"

namespace vs {
namespace {

using testing::ReplayTerminal;

std::string expectedRow(const ScreenCells& cells, int r) {
  std::string s;
  for (unsigned char b : cells[r - 1]) s += cp437::toUtf8(b);
  return s;
}

ScreenCells blankCells() {
  ScreenCells cells;
  for (auto& row : cells) row.fill(' ');
  return cells;
}

TEST(TerminalRenderer, FirstPaintClearsThenDrawsAndReplaysExactly) {
  TerminalRenderer renderer(GlyphSet::Unicode);
  ScreenCells cells = blankCells();
  const std::string title = "MAIN MENU";
  std::copy(title.begin(), title.end(), cells[2].begin() + 23);
  cells[24][79] = 0xB0;
  const std::string out = renderer.render(cells);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  ReplayTerminal term;
  term.play(out);
  for (int r = 1; r <= kRows; ++r) EXPECT_EQ(term.glyphRow(r), expectedRow(cells, r)) << "row " << r;
  EXPECT_EQ(renderer.render(cells), "");  // nothing changed, nothing sent
}

TEST(TerminalRenderer, OneCellChangeCostsAFewBytes) {
  TerminalRenderer renderer(GlyphSet::Unicode);
  ScreenCells cells = blankCells();
  for (auto& row : cells) row.fill('x');
  renderer.render(cells);
  cells[12][40] = 'Y';
  const std::string out = renderer.render(cells);
  EXPECT_EQ(out, "\x1b[13;41HY");
  cells[12][42] = 'Z';
  EXPECT_EQ(renderer.render(cells), "\x1b[CZ");  // a short move on the same row
  cells[5][10] = 'A';
  cells[5][12] = 'B';  // rewriting the unchanged cell between is cheaper than a move
  EXPECT_EQ(renderer.render(cells), "\x1b[6;11HAxB");
}

TEST(TerminalRenderer, AScreenSwitchClearsInsteadOfOverwritingEveryCell) {
  TerminalRenderer renderer(GlyphSet::Unicode);
  ScreenCells cells = blankCells();
  for (auto& row : cells) row.fill('x');
  renderer.render(cells);
  cells = blankCells();
  cells[0][0] = 'A';
  EXPECT_EQ(renderer.render(cells), "\x1b[H\x1b[2JA");
}

// On 24 rows the same cells come out for rows 1 to 24, and nothing ever
// lands on a 25th row (which would scroll the terminal).
TEST(TerminalRenderer, RandomChangesReplayToTheModel) {
  for (int rows : {kRows, kRows - 1}) {
    SCOPED_TRACE(rows);
    TerminalRenderer renderer(GlyphSet::Unicode);
    ReplayTerminal term(rows);
    ScreenCells cells = blankCells();
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
      const int changes = static_cast<int>(rng() % 60) + (round % 10 == 9 ? 2000 : 0);
      for (int i = 0; i < changes; ++i)
        cells[rng() % kRows][rng() % kColumns] = static_cast<unsigned char>(rng() % 3 == 0 ? ' ' : rng() % 256);
      term.play(renderer.render(cells, rows));
      if (round == 25) {
        renderer.invalidate();  // a full repaint must come out right as well
      }
    }
    for (int r = 1; r <= rows; ++r) EXPECT_EQ(term.glyphRow(r), expectedRow(cells, r)) << "row " << r;
  }
}

TEST(TerminalRenderer, ControlBytesNeverReachTheTerminal) {
  for (GlyphSet glyphs : {GlyphSet::Unicode, GlyphSet::Ascii}) {
    TerminalRenderer renderer(glyphs);
    ScreenCells cells;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) cells[r][c] = static_cast<unsigned char>((r * kColumns + c) % 256);
    const std::string out = renderer.render(cells);
    ReplayTerminal term;
    term.play(out);  // fails on any raw control byte
    if (glyphs == GlyphSet::Ascii) {
      for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
      EXPECT_EQ(term.cells[0x41], "A");
      EXPECT_EQ(term.cells[0x1B], "?");
    } else {
      EXPECT_EQ(term.cells[0x00], " ");
      EXPECT_EQ(term.cells[0x1B], "\u2190");
      EXPECT_EQ(term.cells[0x41], "A");
      EXPECT_EQ(term.cells[0xB0], "\u2591");
    }
  }
}

// Reads what is there to read from a non-blocking descriptor.
std::string drain(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return s;
    s.append(buf, static_cast<std::size_t>(n));
  }
}

class PipeDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(fds_, O_NONBLOCK), 0);
  }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int fds_[2] = {-1, -1};
};

TEST_F(PipeDisplay, RendersOnFlushRingsAndCountsBytes) {
  TerminalDisplay display(fds_[1], GlyphSet::Unicode);
  Console console(display);
  display.attach(console);
  EXPECT_TRUE(display.outputRedirected());
  console.clearScreen();
  console.printLine("HELLO");
  EXPECT_EQ(drain(fds_[0]), "");  // deferred until flush
  display.flush();
  const std::string first = drain(fds_[0]);
  EXPECT_NE(first.find("HELLO"), std::string::npos);
  console.beep();
  EXPECT_EQ(drain(fds_[0]), "\a");
  display.finish();  // the cursor to where the output ended: row 2
  const std::string parked = drain(fds_[0]);
  EXPECT_EQ(parked, "\x1b[2H");
  EXPECT_EQ(display.bytesWritten(), first.size() + 1 + parked.size());
}

TEST_F(PipeDisplay, FinishAfterAFullLastRowGoesToTheNextLine) {
  TerminalDisplay display(fds_[1], GlyphSet::Ascii);
  Console console(display);
  display.attach(console);
  console.moveCursor(25, 1);
  console.printText(std::string(80, '-'));
  display.finish();
  const std::string out = drain(fds_[0]);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

// Reads from the pseudo-terminal until `needle` has come (or a generous
// while has passed), and returns all that was read.
std::string readUntil(int fd, const std::string& needle) {
  std::string s;
  for (int i = 0; i < 200 && s.find(needle) == std::string::npos; ++i) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 10);
    s += drain(fd);
  }
  return s;
}

// A display on a pseudo-terminal, resized under it.
TEST(TerminalDisplayResize, SmallTerminalShowsNoticeThenRepaints) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  signals::install();
  signals::reset();
  {
    TerminalDisplay display(slave, GlyphSet::Unicode);
    Console console(display);
    display.attach(console);
    EXPECT_FALSE(display.outputRedirected());
    console.printLine("SCREEN TEXT");
    display.flush();
    EXPECT_NE(readUntil(master, "SCREEN TEXT").find("SCREEN TEXT"), std::string::npos);

    ws.ws_col = 70;
    ws.ws_row = 20;
    ioctl(master, TIOCSWINSZ, &ws);
    std::raise(SIGWINCH);
    console.printLine("MORE");
    display.flush();
    const std::string small = readUntil(master, "(now 70x20)");
    EXPECT_NE(small.find("Please enlarge the terminal to 80x24 (now 70x20)"), std::string::npos);
    EXPECT_EQ(small.find("MORE"), std::string::npos);

    ws.ws_col = 100;
    ws.ws_row = 30;
    ioctl(master, TIOCSWINSZ, &ws);
    std::raise(SIGWINCH);
    display.flush();
    const std::string back = readUntil(master, "MORE");
    EXPECT_NE(back.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(back.find("SCREEN TEXT"), std::string::npos);
    EXPECT_NE(back.find("MORE"), std::string::npos);
  }
  signals::reset();
  ::close(master);
  ::close(slave);
}

// What the stack drives hold, outside the 80x25 cells: the title (the
// user's pushed first, popped when the session ends) and a status line on
// row 26 when there is one: drawn after every clear, never where a 25-row
// terminal has no room, erased at the end. The cells are drawn as without.
class StatusLineTerminal : public ::testing::Test {
 protected:
  void open(unsigned short rows) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = rows;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    signals::install();
    signals::reset();
  }
  void resize(unsigned short rows) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = rows;
    ioctl(master_, TIOCSWINSZ, &ws);
    std::raise(SIGWINCH);
  }
  void TearDown() override {
    signals::reset();
    ::close(master_);
    ::close(slave_);
  }
  // Everything the display wrote for one screen, with and without a status.
  std::string paint(TerminalDisplay& display, Console& console, const std::string& last = "STEPWISE") {
    console.clearScreen();
    console.moveCursor(3, 24);
    console.printLine("STEPWISE");
    display.flush();
    return readUntil(master_, last);
  }
  int master_ = -1;
  int slave_ = -1;
};

const std::string kStatus = "\x1b[26H\x1b[2K\x1b[?7lA: disk1.img (1 of 3)\x1b[?7h";

TEST_F(StatusLineTerminal, TitleAndRow26ComeAndGoAroundTheSameCells) {
  open(26);
  std::string plain;
  {
    TerminalDisplay display(slave_, GlyphSet::Unicode);  // no stacks: nothing beyond the cells
    Console console(display);
    display.attach(console);
    plain = paint(display, console);
  }
  TerminalSession session(slave_, slave_);
  session.open();
  drain(master_);
  TerminalDisplay display(slave_, GlyphSet::Unicode, &session);
  Console console(display);
  display.attach(console);
  display.showDriveStatus("A: disk1.img (1 of 3)", "volstamp: A: disk1.img (1 of 3)");
  const std::string first = paint(display, console, "\x1b[?7h");
  EXPECT_EQ(first.rfind("\x1b[22;0t\x1b]2;volstamp: A: disk1.img (1 of 3)\a", 0), 0u) << first;
  EXPECT_NE(first.find(plain), std::string::npos);  // the cells exactly as without
  EXPECT_NE(first.find(kStatus), std::string::npos);

  // A change rewrites the status row and the title, no cell.
  display.showDriveStatus("A: empty (3 of 3 done)", "volstamp: A: \x1b]2;evil\a");
  display.flush();
  const std::string changed = readUntil(master_, "\x1b[?7h");
  EXPECT_EQ(changed, "\x1b]2;volstamp: A: ?]2;evil?\a\x1b[26H\x1b[2K\x1b[?7lA: empty (3 of 3 done)\x1b[?7h");

  // 25 rows: no room, nothing there; 26 again: drawn again after the repaint.
  resize(25);
  console.printLine("MORE");
  display.flush();
  const std::string small = readUntil(master_, "MORE");
  EXPECT_EQ(small.find("\x1b[26H"), std::string::npos) << small;
  resize(26);
  display.flush();
  EXPECT_NE(readUntil(master_, "\x1b[?7h").find("A: empty (3 of 3 done)"), std::string::npos);

  display.finish();
  EXPECT_NE(drain(master_).find("\x1b[26H\x1b[2K"), std::string::npos);
  session.restore();
  EXPECT_NE(readUntil(master_, "\x1b[23;0t").find("\x1b[23;0t"), std::string::npos);
}

// 24 rows: row 25 of the model is never drawn nor the cursor put there
// (it would scroll the terminal); the shell gets a fresh last row at the
// end. From 24 to 25 rows the screen is drawn anew, row 25 included.
TEST_F(StatusLineTerminal, A24RowTerminalShowsRows1To24) {
  open(24);
  TerminalDisplay display(slave_, GlyphSet::Ascii);
  Console console(display);
  display.attach(console);
  paint(display, console);
  console.moveCursor(25, 1);
  console.printText("ROW25");
  console.moveCursor(24, 1);
  console.printText("ROW24");
  console.moveCursor(25, 6);
  display.setCursorVisible(true);
  const std::string out = readUntil(master_, "ROW24");
  EXPECT_EQ(out.find("ROW25"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b[25"), std::string::npos) << out;
  display.setCursorVisible(false);
  drain(master_);

  resize(25);
  display.flush();
  const std::string larger = readUntil(master_, "ROW25");
  EXPECT_NE(larger.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(larger.find("ROW25"), std::string::npos);
  resize(24);
  display.flush();
  EXPECT_EQ(readUntil(master_, "ROW24").find("ROW25"), std::string::npos);
  // The end of row 24, then a line end (the pty adds its own CR).
  display.finish();
  const std::string end = readUntil(master_, "\r\n");
  EXPECT_EQ(end.find("\x1b[25"), std::string::npos) << end;
  EXPECT_TRUE(end == "\x1b[74C\r\r\n" || end == "\x1b[24;80H\r\r\n") << end;
}

TEST_F(StatusLineTerminal, A25RowTerminalGetsTheTitleOnly) {
  open(25);
  TerminalSession session(slave_, slave_);
  session.open();
  TerminalDisplay display(slave_, GlyphSet::Ascii, &session);
  Console console(display);
  display.attach(console);
  display.showDriveStatus("A: caf\xC3\xA9.img (1 of 1)", "volstamp: A: caf\xC3\xA9.img (1 of 1)");
  const std::string out = paint(display, console);
  EXPECT_NE(out.find("\x1b]2;volstamp: A: caf?.img (1 of 1)\a"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[26H"), std::string::npos);
  display.finish();
  session.restore();
}

}  // namespace
}  // namespace vs
