// Every screen on a terminal of 80x24, the size most terminals open at,
// against 80x25: rows 1 to 24 cell for cell the same, nothing drawn below
// row 24 (which would scroll the whole screen), row 25 kept in the model.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/failure.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_display.h"
#include "replay_terminal.h"
#include "scenario.h"

namespace vs::testing {
namespace {

const Text kReport = "\r\n Volume in drive A is 00000000007\r\n";

struct Screen {
  const char* what;
  bool firstRun;
  std::vector<Text> keys;
  std::function<void(Scenario&)> setUp;
};

// What a display on a pseudo-terminal of `rows` rows shows of the cells,
// with the cursor where the model has it.
ReplayTerminal shownOn(int rows, const Console& model) {
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_col = kColumns;
  ws.ws_row = static_cast<unsigned short>(rows);
  ReplayTerminal term(rows);
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  {
    TerminalDisplay display(slave, GlyphSet::Ascii);
    Console console(display);
    display.attach(console);
    for (int r = 1; r <= kRows; ++r) {
      console.moveCursor(r, 1);
      console.printText(model.rowText(r));
    }
    console.placeCursor(model.state().cursorRow, model.state().cursorColumn);
    display.setCursorVisible(true);  // as while a command runs
    display.flush();
    display.setCursorVisible(false);
    display.finish();
  }
  std::string out;
  for (int quiet = 0; quiet < 2;) {
    pollfd p{master, POLLIN, 0};
    char buf[4096];
    const ssize_t n = poll(&p, 1, 20) > 0 ? ::read(master, buf, sizeof buf) : 0;
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  // What the shell gets after the end: one line end, from the last row.
  const auto end = out.rfind("\r\n");
  if (end != std::string::npos && end + 2 == out.size()) out.resize(end);
  term.play(out);
  ::close(master);
  ::close(slave);
  return term;
}

TEST(TerminalRows, EveryScreenOn24RowsShowsRows1To24AsOn25) {
  signals::install();
  signals::reset();
  const auto vol = [](Scenario& s) {
    s.shell.effect = [&s](const Text& line) {
      if (line.rfind("VOL ", 0) == 0) s.putFile("TEMPOR.FIL", kReport);
    };
  };
  const auto failingCommand = [](Scenario& s) { s.shell.effect = [](const Text&) { raiseError(err::IllegalFunctionCall); }; };
  // A command whose output runs down to row 25 and scrolls.
  const auto longOutput = [](Scenario& s) {
    s.shell.effect = [&s](const Text&) {
      for (int i = 1; i <= 14; ++i) s.console.systemWrite("line " + std::to_string(i) + "\r\n");
      s.console.systemWrite("last line, on row 25");
    };
  };
  const Screen screens[] = {
      {"introduction", true, {}, nullptr},
      {"first-run information", true, {"x"}, nullptr},
      {"main menu", false, {}, nullptr},
      {"drive selection", false, {"D"}, nullptr},
      {"labeling, two labels written", false, {"D", "A", "S", "C", "C"}, nullptr},
      {"labeling, a command printing down to row 25", false, {"D", "A", "S", "C"}, longOutput},
      {"an error prompt", false, {"D", "A", "S", "C"}, failingCommand},
      {"start number entry", false, {"E", "4", "2"}, nullptr},
      {"stored number retrieval", false, {"G"}, nullptr},
      {"disk view", false, {"D", "A", "V"}, vol},
      {"disk view's drive prompt", false, {"V"}, nullptr},
      {"terminate dialog", false, {"Q"}, nullptr},
      {"farewell", false, {"Q", "S"}, nullptr},
      {"break", false, {"D", kBreak}, nullptr},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.what);
    Scenario s;
    if (!screen.firstRun) s.prepareNormalStart();
    if (screen.setUp) screen.setUp(s);
    s.keyboard.script(screen.keys);
    s.run();
    const ReplayTerminal at25 = shownOn(25, s.console);
    const ReplayTerminal at24 = shownOn(24, s.console);
    for (int r = 1; r <= 24; ++r) {
      EXPECT_EQ(at24.glyphRow(r), at25.glyphRow(r)) << "row " << r;
      EXPECT_EQ(at25.glyphRow(r), s.row(r)) << "row " << r;
    }
    EXPECT_EQ(at25.glyphRow(25), s.row(25));
  }
  signals::reset();
}

}  // namespace
}  // namespace vs::testing
