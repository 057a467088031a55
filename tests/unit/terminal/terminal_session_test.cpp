// The terminal backend in a child program on a pseudo-terminal: raw mode
// while it runs, and the terminal as it was on every way out.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/terminal/console.h"
#include "platform/failure.h"
#include "platform/terminal/terminal_clock.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_mode.h"

namespace vs {
namespace {

// What the program's main() does with the backend, on a small scale: size
// check, session, display, keyboard and clock, and the restore on every
// way out. Keys: "q" ends, "w" waits for a key, Ctrl+C breaks.
int miniProgram() {
  if (auto message = terminalTooSmallMessage()) {
    std::fputs(message->c_str(), stderr);
    return 1;
  }
  TerminalSession session;
  session.open();
  TerminalDisplay display(1, &session);
  Console console(display);
  display.attach(console);
  TerminalKeyboard keyboard(0, &display);
  SystemClock clock(&keyboard);

  int status = 0;
  try {
    console.clearScreen();
    console.moveCursor(3, 24);
    console.printLine("READY");
    for (;;) {
      if (keyboard.checkBreak() == BreakCheck::Break) {
        console.systemWrite("*Break*");
        console.systemLineEnd();
        break;
      }
      const Text key = keyboard.pollKey();
      if (key == "q") break;
      if (key == "w") {
        console.printLine("WAITING");
        keyboard.waitForKey();
      }
      if (key == "t") console.printLine(clock.timeOfDay());
    }
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  display.finish();
  session.restore();
  return status;
}

class ChildOnPty {
 public:
  void start(unsigned short columns, unsigned short rows) {
    winsize ws{};
    ws.ws_col = columns;
    ws.ws_row = rows;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) _exit(miniProgram());
    // Our own hold on the child's terminal, to read its modes at any time.
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~ChildOnPty() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  // Takes in what the child wrote, waiting up to `ms` for it.
  void collect(int ms) {
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, ms);
    char buf[4096];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) output_.append(buf, static_cast<std::size_t>(n));
  }
  // Reads the child's output until `needle` appears (or a generous while).
  bool readUntil(const std::string& needle) {
    for (int i = 0; i < 500; ++i) {
      const auto at = output_.find(needle, seen_);
      if (at != std::string::npos) {
        seen_ = at + needle.size();
        return true;
      }
      collect(10);
    }
    return false;
  }
  int waitExit() {
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) != pid_; ++i) collect(10);
    reaped_ = true;
    collect(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  termios modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  bool raw() const { return (modes().c_lflag & (ECHO | ICANON | ISIG)) == 0; }
  bool cooked() const {
    const termios t = modes();
    return (t.c_lflag & ECHO) && (t.c_lflag & ICANON) && (t.c_lflag & ISIG) && (t.c_iflag & ICRNL);
  }
  bool endsWithCursorShown() const {
    return output_.rfind("\x1b[?25h") != std::string::npos &&
           output_.rfind("\x1b[?25h") > output_.rfind("\x1b[?25l");
  }

 public:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
  std::size_t seen_ = 0;
};

TEST(TerminalSession, RawWhileRunningAndRestoredAfterAnOutsideSignal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    ChildOnPty child;
    child.start(80, 25);
    ASSERT_TRUE(child.readUntil("READY"));
    EXPECT_TRUE(child.raw());
    EXPECT_NE(child.output_.find("\x1b[?25l"), std::string::npos);
    kill(child.pid_, sig);
    EXPECT_EQ(child.waitExit(), 128 + sig);
    EXPECT_TRUE(child.cooked());
    EXPECT_TRUE(child.endsWithCursorShown());
  }
}

TEST(TerminalSession, BreakKeyEndsTheWaitAndRestoresTheTerminal) {
  ChildOnPty child;
  child.start(80, 25);
  ASSERT_TRUE(child.readUntil("READY"));
  child.type("w");
  ASSERT_TRUE(child.readUntil("WAITING"));
  child.type("\x03");  // ends the wait, then breaks at the next check
  ASSERT_TRUE(child.readUntil("*Break*"));
  EXPECT_EQ(child.waitExit(), 0);
  EXPECT_TRUE(child.cooked());
  EXPECT_TRUE(child.endsWithCursorShown());
}

// Smaller than 80x24 is refused before anything is drawn, with a message
// that says how to make it larger; 80x24, where most terminals open, runs.
TEST(TerminalSession, TooSmallTerminalIsRefusedBeforeAnythingIsDrawn) {
  struct Size {
    unsigned short columns, rows;
    const char* shown;
  };
  for (const Size size : {Size{70, 20, "70x20"}, Size{80, 23, "80x23"}, Size{79, 24, "79x24"}}) {
    SCOPED_TRACE(size.shown);
    ChildOnPty child;
    child.start(size.columns, size.rows);
    EXPECT_EQ(child.waitExit(), 1);
    EXPECT_NE(child.output_.find("at least 80x24"), std::string::npos) << child.output_;
    EXPECT_NE(child.output_.find(size.shown), std::string::npos);
    EXPECT_NE(child.output_.find("Enlarge the window"), std::string::npos);
    EXPECT_EQ(child.output_.find("READY"), std::string::npos);
    EXPECT_EQ(child.output_.find("\x1b["), std::string::npos);
    EXPECT_TRUE(child.cooked());
  }
  ChildOnPty child;
  child.start(80, 24);
  ASSERT_TRUE(child.readUntil("READY"));
  child.type("q");
  EXPECT_EQ(child.waitExit(), 0);
  EXPECT_TRUE(child.cooked());
}

// The child here leads its own session, so the kernel drops the stop
// itself (an orphaned process group): the terminal must come back all the
// same, raw and repainted.
TEST(TerminalSession, StopThatDoesNotHappenLeavesTheProgramUsable) {
  ChildOnPty child;
  child.start(80, 25);
  ASSERT_TRUE(child.readUntil("READY"));
  kill(child.pid_, SIGTSTP);
  ASSERT_TRUE(child.readUntil("READY"));  // repainted
  EXPECT_TRUE(child.raw());
  child.type("w");
  ASSERT_TRUE(child.readUntil("WAITING"));
  child.type("q");
  EXPECT_EQ(child.waitExit(), 0);
  EXPECT_TRUE(child.cooked());
}

}  // namespace
}  // namespace vs
