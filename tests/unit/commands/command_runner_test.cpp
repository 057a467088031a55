// The command runner: small child programs stand in for the interpreter
// (COMSPEC points at them) and show what reaches the screen model, the
// child's arguments and the key queue.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/console.h"
#include "platform/failure.h"
#include "platform/commands/pty_command_shell.h"
#include "platform/terminal/signals.h"

namespace vs {
namespace {

namespace fs = std::filesystem;

std::string childPath(const std::string& name) { return VOLSTAMP_BUILD_DIR "/test-children/child_" + name; }

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Keys "typed" while a command runs: the write end of a pipe whose read end
// the keyboard hands to the runner. Closing it ends the input.
class Typist {
 public:
  Typist() {
    if (::pipe(fds_) != 0) ADD_FAILURE() << "pipe";
  }
  ~Typist() {
    if (thread_.joinable()) thread_.join();
    closeInput();
    ::close(fds_[0]);
  }
  int keysFd() const { return fds_[0]; }
  void type(const std::string& keys) {
    if (::write(fds_[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "typing";
  }
  void closeInput() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  // Types `keys` once `ready` holds (or after 10 s), from another thread.
  template <typename Ready>
  void typeWhen(Ready ready, std::string keys) {
    thread_ = std::thread([this, ready, keys] {
      for (auto end = Clock::now() + std::chrono::seconds(10); !ready() && Clock::now() < end;)
        std::this_thread::sleep_for(milliseconds(10));
      type(keys);
    });
  }
  void finishTyping() {
    if (thread_.joinable()) thread_.join();
  }
  // What is still waiting in the input.
  std::string unread() const {
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    char rest[64];
    const ssize_t left = ::read(fds_[0], rest, sizeof rest);
    return left > 0 ? std::string(rest, static_cast<std::size_t>(left)) : "";
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread thread_;
};

class RecordingDisplay : public Display {
 public:
  void setCursorVisible(bool visible) override { cursorShown.push_back(visible); }
  std::vector<bool> cursorShown;
};

// A queue of key bytes, and optionally a descriptor keys "arrive" on.
class FakeKeyboard : public Keyboard {
 public:
  Text pollKey() override { return {}; }
  void waitForKey() override {}
  BreakCheck checkBreak() override { return BreakCheck::None; }
  void clearQueue() override { queue.clear(); }
  bool inputRedirected() const override { return false; }
  std::string takeQueuedBytes() override {
    std::string bytes;
    bytes.swap(queue);
    return bytes;
  }
  void requeueBytes(const std::string& bytes) override { queue.insert(0, bytes); }
  int rawInputFd() const override { return inputFd; }

  std::string queue;
  int inputFd = -1;
};

class CommandRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("COMSPEC")) savedComspec_ = old;
    dir_ = fs::temp_directory_path() / ("volstamp-runner-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    report_ = dir_ / "report";
    fs::remove(report_);
    ::setenv("VOLSTAMP_TEST_REPORT", report_.c_str(), 1);
  }
  void TearDown() override {
    if (savedComspec_)
      ::setenv("COMSPEC", savedComspec_->c_str(), 1);
    else
      ::unsetenv("COMSPEC");
    ::unsetenv("VOLSTAMP_TEST_REPORT");
    fs::remove_all(dir_);
  }

  void useInterpreter(const std::string& path) { ::setenv("COMSPEC", path.c_str(), 1); }
  void useChild(const std::string& name) { useInterpreter(childPath(name)); }

  int failureOf(const Text& commandLine) {
    try {
      shell.runCommand(commandLine);
    } catch (const Failure& f) {
      return f.number;
    }
    return 0;
  }
  std::string trimmedRow(int row) const {
    std::string text = console.rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  int row() const { return console.state().cursorRow; }
  int column() const { return console.state().cursorColumn; }

  RecordingDisplay display;
  Console console{display};
  FakeKeyboard keyboard;
  PtyCommandShell shell{console, keyboard};
  fs::path dir_;
  fs::path report_;

 private:
  std::optional<std::string> savedComspec_;
};

TEST_F(CommandRunnerTest, OutputLandsAtTheCursorWithTeletypeRules) {
  useChild("print_escaped");
  console.clearScreen();
  console.moveCursor(10, 5);
  shell.runCommand("AB\\r\\nCD\\tE\\bF");
  EXPECT_EQ(trimmedRow(10), "    AB");
  EXPECT_EQ(trimmedRow(11), "CD      F");
  EXPECT_EQ(row(), 11);
  EXPECT_EQ(column(), 10);
  EXPECT_EQ(display.cursorShown, (std::vector<bool>{true, false}));
}

TEST_F(CommandRunnerTest, EscapeSequencesNeverReachTheScreen) {
  useChild("print_escaped");
  console.clearScreen();
  console.printText("keep");
  shell.runCommand("X\\e[2J\\e[H\\e[31;1mY\\e[0m\\e]0;title\\aZ\\xb0");
  EXPECT_EQ(trimmedRow(1), "keepXYZ\xb0");
  for (int r = 2; r <= kRows; ++r) EXPECT_EQ(trimmedRow(r), "") << "row " << r;
}

TEST_F(CommandRunnerTest, OutputDownToRow25ScrollsTheWindowAndLeavesTheCursorOnRow24) {
  useChild("print_lines");
  struct Case {
    int lines;
    std::string firstRow, lastFilledRow;
    int lastFilled;
  };
  // 24 lines end on row 25: one line end scrolls rows 1..24. 25 lines have
  // scrolled the whole screen once already.
  const Case cases[] = {{24, "line 2", "line 24", 23}, {25, "line 3", "line 25", 23}, {3, "line 1", "line 3", 3}};
  for (const auto& c : cases) {
    console.clearScreen();
    shell.runCommand(std::to_string(c.lines));
    EXPECT_EQ(trimmedRow(1), c.firstRow) << c.lines;
    EXPECT_EQ(trimmedRow(c.lastFilled), c.lastFilledRow) << c.lines;
    EXPECT_EQ(trimmedRow(c.lastFilled + 1), "") << c.lines;
    EXPECT_EQ(row(), c.lines >= 24 ? 24 : c.lines + 1) << c.lines;
    EXPECT_EQ(column(), 1) << c.lines;
  }
  EXPECT_EQ(trimmedRow(25), "");
}

TEST_F(CommandRunnerTest, InterpreterGetsItsPathAndTheWholeTailAsOneArgument) {
  useChild("write_arguments");
  shell.runCommand(" LABEL.COM A:00000000001 exit");
  const std::string path = childPath("write_arguments");
  EXPECT_EQ(readFile(report_), path + '\0' + "/C  LABEL.COM A:00000000001 exit" + '\0');

  shell.runCommand("");
  EXPECT_EQ(readFile(report_), path + '\0' + "/C " + '\0');
}

TEST_F(CommandRunnerTest, CommandLineLimitIsCheckedBeforeAnythingRuns) {
  useChild("write_arguments");
  EXPECT_EQ(failureOf(std::string(125, 'x')), 5);
  EXPECT_FALSE(fs::exists(report_));
  EXPECT_TRUE(display.cursorShown.empty());

  EXPECT_EQ(failureOf(std::string(124, 'x')), 0);
  const std::string report = readFile(report_);
  EXPECT_NE(report.find("/C " + std::string(124, 'x') + '\0'), std::string::npos);
}

TEST_F(CommandRunnerTest, InterpreterThatCannotStartFailsWith5AndShowsNothing) {
  const fs::path plain = dir_ / "NOTEXEC.COM";
  std::ofstream(plain) << "#!/bin/sh\necho hi\n";
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path notAProgram = dir_ / "GARBAGE.COM";
  std::ofstream(notAProgram) << "not a program";
  fs::permissions(notAProgram, fs::perms::owner_all);
  const std::string cases[] = {(dir_ / "MISSING.COM").string(), plain.string(), dir_.string(),
                               notAProgram.string(), ""};
  for (const auto& interpreter : cases) {
    useInterpreter(interpreter);
    console.clearScreen();
    EXPECT_EQ(failureOf("VOL A:"), 5) << interpreter;
    for (int r = 1; r <= kRows; ++r) EXPECT_EQ(trimmedRow(r), "") << interpreter;
  }
  EXPECT_TRUE(display.cursorShown.empty());
  // The first one that could not be started is kept, to be said after the
  // screens.
  ASSERT_TRUE(shell.unstarted().has_value());
  EXPECT_EQ(shell.unstarted()->path, cases[0]);
  EXPECT_EQ(shell.unstarted()->error, ENOENT);
}

TEST_F(CommandRunnerTest, KeysTheChildLeavesUnreadComeBackInOrder) {
  useChild("read_one_key");
  keyboard.queue = "abc\x1b[A";
  shell.runCommand("");
  EXPECT_EQ(readFile(report_), "a");
  EXPECT_EQ(keyboard.queue, "bc\x1b[A");

  // A child that reads nothing gives everything back.
  useChild("print_lines");
  keyboard.queue = "xyz";
  shell.runCommand("1");
  EXPECT_EQ(keyboard.queue, "xyz");
}

TEST_F(CommandRunnerTest, KeysTypedWhileItRunsReachAChildThatClosedItsOutput) {
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::write(keys[1], "qz", 2), 2);
  keyboard.inputFd = keys[0];
  useChild("read_one_key");
  shell.runCommand("quiet");
  EXPECT_EQ(readFile(report_), "q");
  // The rest is either back in the queue or still waiting in the input.
  ::fcntl(keys[0], F_SETFL, O_NONBLOCK);
  char rest[8];
  const ssize_t left = ::read(keys[0], rest, sizeof rest);
  EXPECT_EQ(keyboard.queue + (left > 0 ? std::string(rest, static_cast<std::size_t>(left)) : ""), "z");
  ::close(keys[0]);
  ::close(keys[1]);
}

TEST_F(CommandRunnerTest, EndingSignalIsPassedOnAndTheChildGetsItsGraceThenTheProgramEnds) {
  signals::install();
  useChild("end_parent");
  struct Case {
    const char* tail;
    const char* report;
  };
  // One child finishes its half-second "write" after the SIGTERM passed on
  // to it; the other ignores it and is killed once the grace is over.
  const Case cases[] = {{"finish", "finished"}, {"", ""}};
  for (const Case& c : cases) {
    signals::reset();
    fs::remove(report_);
    const auto start = Clock::now();
    int status = 0;
    try {
      shell.runCommand(c.tail);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    const auto took = Clock::now() - start;
    signals::reset();
    EXPECT_EQ(status, 128 + SIGTERM) << c.tail;
    EXPECT_EQ(readFile(report_), c.report) << c.tail;
    if (*c.tail == '\0') {
      EXPECT_GE(took, milliseconds(1900));
    }
    EXPECT_LT(took, std::chrono::seconds(10)) << c.tail;
  }
}

TEST_F(CommandRunnerTest, BreakKeyInterruptsTheCommandThenEndsItByForce) {
  useChild("catch_signals");
  struct Case {
    const char* survives;
    const char* signals;
    milliseconds atLeast;
  };
  // SIGINT first; a command that outlives it gets SIGTERM 2 s later and
  // one that outlives that too is killed a second after.
  const Case cases[] = {{"", "ready INT ", milliseconds(0)},
                        {"INT", "ready INT TERM ", milliseconds(1900)},
                        {"INT TERM", "ready INT TERM ", milliseconds(2900)}};
  for (const Case& c : cases) {
    fs::remove(report_);
    keyboard.queue.clear();
    Typist typist;
    keyboard.inputFd = typist.keysFd();
    typist.typeWhen([&] { return readFile(report_) == "ready "; }, "ab\x03" "cd");
    const auto start = Clock::now();
    shell.runCommand(c.survives);
    const auto took = Clock::now() - start;
    typist.finishTyping();
    EXPECT_EQ(readFile(report_), c.signals) << c.survives;
    EXPECT_GE(took, c.atLeast) << c.survives;
    EXPECT_LT(took, c.atLeast + std::chrono::seconds(5)) << c.survives;
    // The keys typed before the break are gone; those after it are the
    // program's.
    EXPECT_EQ(keyboard.queue + typist.unread(), "cd") << c.survives;
  }
}

TEST_F(CommandRunnerTest, ACommandIsNeverEndedByForceInsideItsHeldWrite) {
  useChild("hold_write");
  struct Case {
    const char* tail;
    const char* signals;
  };
  // The break comes while the command holds a 3.5 s write, longer than
  // the 2 s grace: the command that outlives SIGINT gets SIGTERM once it
  // has left the write, not inside it; when the write is made by a
  // process it started and it ends at once, the runner waits for the
  // write before it kills what is left.
  const Case cases[] = {{"INT", "ready held left INT TERM "}, {"fork", "ready held INT left "}};
  for (const Case& c : cases) {
    fs::remove(report_);
    Typist typist;
    keyboard.inputFd = typist.keysFd();
    typist.typeWhen([&] { return readFile(report_) == "ready held "; }, "\x03");
    const auto start = Clock::now();
    shell.runCommand(c.tail);
    const auto took = Clock::now() - start;
    typist.finishTyping();
    EXPECT_EQ(readFile(report_).substr(0, std::strlen(c.signals)), c.signals) << c.tail;
    EXPECT_GE(took, milliseconds(3400)) << c.tail;
    EXPECT_LT(took, std::chrono::seconds(10)) << c.tail;
  }
}

// Gone, or a zombie nobody has collected yet.
bool processGone(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0);
}

TEST_F(CommandRunnerTest, WhatIsLeftOnTheTerminalIsHungUpWhenTheCommandEnds) {
  useChild("leave_session");
  struct Case {
    const char* tail;
    bool breakKey;
    const char* report;
  };
  // A process the command left behind in a session of its own, still on
  // its terminal: it gets SIGHUP when the command ends by itself; after
  // the break key it is killed with the command (one that would outlive
  // SIGHUP too).
  const Case cases[] = {{"", false, "away ready HUP "}, {"wait HUP", true, "away ready "}};
  for (const Case& c : cases) {
    fs::remove(report_);
    Typist typist;
    keyboard.inputFd = typist.keysFd();
    if (c.breakKey) typist.typeWhen([&] { return readFile(report_) == "away ready "; }, "\x03");
    shell.runCommand(c.tail);
    typist.finishTyping();
    const pid_t away = std::atoi(readFile(report_.string() + ".pid").c_str());
    ASSERT_GT(away, 0) << c.tail;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!processGone(away) && Clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
    EXPECT_TRUE(processGone(away)) << c.tail;
    if (!processGone(away)) ::kill(away, SIGKILL);
    EXPECT_EQ(readFile(report_), c.report) << c.tail;
  }
}

TEST_F(CommandRunnerTest, BreakKeyIsSeenWhileTheCommandFloodsTheScreen) {
  useChild("print_lines");
  Typist typist;
  keyboard.inputFd = typist.keysFd();
  const auto start = Clock::now();
  typist.typeWhen([start] { return Clock::now() - start > milliseconds(300); }, "\x03");
  shell.runCommand("2000000000");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(trimmedRow(row() - 1).find("line "), std::string::npos);
}

TEST_F(CommandRunnerTest, EndOfInputReachesTheCommandAfterTheKeysBeforeIt) {
  // A command that reads gets the keys, then the terminal's end-of-file
  // character, and ends by itself; nothing comes back to the program.
  useChild("read_until_eof");
  {
    Typist typist;
    keyboard.inputFd = typist.keysFd();
    typist.type("ab");
    typist.closeInput();
    const auto start = Clock::now();
    shell.runCommand("");
    EXPECT_LT(Clock::now() - start, milliseconds(1900));
    EXPECT_EQ(readFile(report_), "ab\x04");
    EXPECT_EQ(keyboard.queue, "");
  }
  // One that reads nothing is ended 2 s later; its unread keys are the
  // program's again, the end-of-file character is not.
  useChild("catch_signals");
  fs::remove(report_);
  Typist typist;
  keyboard.inputFd = typist.keysFd();
  typist.type("xy");
  typist.closeInput();
  const auto start = Clock::now();
  shell.runCommand("");
  EXPECT_GE(Clock::now() - start, milliseconds(1900));
  EXPECT_EQ(readFile(report_), "ready TERM ");
  EXPECT_EQ(keyboard.queue, "xy");
}

TEST(InterpreterPathTest, FirstExactComspecEntryElseCommandComInTheWorkingDirectory) {
  const char* old = std::getenv("COMSPEC");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::unsetenv("COMSPEC");
  ::setenv("comspec", "/lower/case.com", 1);
  EXPECT_EQ(interpreterPath("/work/dir"), "/work/dir/COMMAND.COM");
  EXPECT_EQ(interpreterPath("/"), "/COMMAND.COM");
  ::setenv("COMSPEC", "/opt/volstamp/COMMAND.COM", 1);
  EXPECT_EQ(interpreterPath("/work/dir"), "/opt/volstamp/COMMAND.COM");
  ::setenv("COMSPEC", "\\DOS\\COMMAND.COM", 1);
  EXPECT_EQ(interpreterPath("/work/dir"), "/work/dir/DOS/COMMAND.COM");
  ::unsetenv("comspec");
  if (saved)
    ::setenv("COMSPEC", saved->c_str(), 1);
  else
    ::unsetenv("COMSPEC");
}

}  // namespace
}  // namespace vs
