#include "platform/terminal/terminal_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/failure.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_clock.h"

namespace vs {
namespace {

// Keys typed on a pseudo-terminal in raw mode: the keyboard reads the
// slave side, the test types on the master side.
class PtyKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  // Types the bytes and waits until they can be read on the slave side.
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
  }
  // Polls until a key comes (a lone Esc needs a moment to count as one).
  static Text nextKey(TerminalKeyboard& kb) {
    for (int i = 0; i < 300; ++i)
      if (Text k = kb.pollKey(); !k.empty()) return k;
    return "";
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PtyKeyboard, PollKeyDecodesWhatArrivesAndIsEmptyOtherwise) {
  TerminalKeyboard kb(slave_);
  EXPECT_FALSE(kb.inputRedirected());
  EXPECT_EQ(kb.pollKey(), "");
  type("a\x1b[A\r");
  EXPECT_EQ(kb.pollKey(), "a");
  EXPECT_EQ(kb.pollKey(), extendedKey(scan::Up));
  EXPECT_EQ(kb.pollKey(), "\r");
  EXPECT_EQ(kb.pollKey(), "");
  type("\x1b");
  EXPECT_EQ(nextKey(kb), "\x1b");
}

TEST_F(PtyKeyboard, WaitForKeyEndsOnALaterKeyAndLeavesItQueued) {
  TerminalKeyboard kb(slave_);
  type("a");  // typed before the wait: does not end it
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    [[maybe_unused]] auto w = ::write(master_, "Q", 1);
  });
  kb.waitForKey();
  typist.join();
  EXPECT_EQ(kb.pollKey(), "a");
  EXPECT_EQ(kb.pollKey(), "Q");
}

TEST_F(PtyKeyboard, BreakBehindQueuedKeysEmptiesTheQueue) {
  TerminalKeyboard kb(slave_);
  type("abc\x03");
  EXPECT_EQ(kb.checkBreak(), BreakCheck::Break);
  EXPECT_EQ(kb.pollKey(), "");
  EXPECT_EQ(kb.checkBreak(), BreakCheck::None);
}

TEST_F(PtyKeyboard, PauseIsEndedByTheNextKeyWhichIsDiscarded) {
  TerminalKeyboard kb(slave_);
  type("\x13zk");
  EXPECT_EQ(kb.checkBreak(), BreakCheck::None);
  EXPECT_EQ(kb.pollKey(), "k");
  type("\x13\x1b[2~zk");  // Insert does not end a pause; z does
  EXPECT_EQ(kb.checkBreak(), BreakCheck::None);
  EXPECT_EQ(kb.pollKey(), "k");
  EXPECT_EQ(kb.pollKey(), "");
  type("\x13\x03");  // a break during a pause is a break
  EXPECT_EQ(kb.checkBreak(), BreakCheck::Break);
}

// Keys handled beneath the flows (the disk changer's F4 and Shift+F4) act
// in the order typed: each when it is the oldest key as the program takes
// keys, in a poll or a wait; they are never handed to a child with the
// keys before them, and end no wait or pause.
TEST_F(PtyKeyboard, KeysHandledBeneathActInTheOrderTyped) {
  TerminalKeyboard kb(slave_);
  std::vector<Text> taken;
  kb.handleKeysBeneath({[](const Text& key) { return key == extendedKey(scan::F4) || key == extendedKey(scan::ShiftF4); },
                        [&](const Text& key) { taken.push_back(key); }});
  type("a\x1bOSb\x1b[1;2S");
  EXPECT_EQ(kb.pollKey(), "a");
  EXPECT_TRUE(taken.empty());  // typed behind a: not yet
  EXPECT_EQ(kb.pollKey(), "b");
  EXPECT_EQ(taken, std::vector<Text>{extendedKey(scan::F4)});
  EXPECT_EQ(kb.pollKey(), "");
  EXPECT_EQ(taken.size(), 2u);

  // A child gets the keys before one, not it nor those behind it.
  type("x\x1bOSy");
  kb.checkBreak();
  EXPECT_EQ(kb.takeQueuedBytes(), "x");
  EXPECT_EQ(taken.size(), 2u);
  kb.requeueBytes("x");
  EXPECT_EQ(kb.pollKey(), "x");
  EXPECT_EQ(kb.pollKey(), "y");
  EXPECT_EQ(taken.size(), 3u);

  std::atomic<bool> keySent{false};
  std::thread typist([this, &keySent] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    [[maybe_unused]] auto w = ::write(master_, "\x1bOS", 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    keySent = true;
    w = ::write(master_, "Q", 1);
  });
  kb.waitForKey();
  EXPECT_TRUE(keySent);  // F4 came first and did not end the wait
  typist.join();
  EXPECT_EQ(taken.size(), 4u);  // it acted in the wait, nothing being before it
  EXPECT_EQ(kb.pollKey(), "Q");

  type("\x13\x1b[26~zk");  // Shift+F4 does not end the pause; z does
  EXPECT_EQ(kb.checkBreak(), BreakCheck::None);
  EXPECT_EQ(kb.pollKey(), "k");
  EXPECT_EQ(taken.size(), 5u);
  EXPECT_EQ(taken.back(), extendedKey(scan::ShiftF4));
  EXPECT_EQ(kb.pollKey(), "");
}

TEST_F(PtyKeyboard, SequenceSplitOverASlowLinkIsStillOneKey) {
  TerminalKeyboard kb(slave_);
  type("\x1b[");
  // The rest arrives well after the old 30 ms wait, well within the new one.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  while (std::chrono::steady_clock::now() < until) EXPECT_EQ(kb.pollKey(), "");
  type("C");
  EXPECT_EQ(nextKey(kb), extendedKey(scan::Right));
  EXPECT_EQ(kb.pollKey(), "");
  type("\033c");  // Alt+C: no letter C
  EXPECT_EQ(nextKey(kb), extendedKey(46));
  EXPECT_EQ(kb.pollKey(), "");
}

TEST_F(PtyKeyboard, QueuedBytesGoOutAsTypedAndComeBackInFront) {
  TerminalKeyboard kb(slave_);
  type("x\x1b[Aq");
  kb.checkBreak();  // takes in what arrived
  EXPECT_EQ(kb.takeQueuedBytes(), "x\x1b[Aq");
  EXPECT_EQ(kb.pollKey(), "");
  type("n");
  kb.checkBreak();
  kb.requeueBytes("\x1b[Bz");
  EXPECT_EQ(kb.pollKey(), extendedKey(scan::Down));
  EXPECT_EQ(kb.pollKey(), "z");
  EXPECT_EQ(kb.pollKey(), "n");
}

TEST_F(PtyKeyboard, ClockReadingsTakeInTypedKeys) {
  TerminalKeyboard kb(slave_);
  SystemClock clock(&kb);
  type("\x03");
  const Text t = clock.timeOfDay();
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[2], ':');
  EXPECT_EQ(t[5], ':');
  EXPECT_EQ(kb.checkBreak(), BreakCheck::Break);
}

// Redirected input: keys are the bytes of a pipe, read as asked for.
class PipeKeyboard : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void feed(const std::string& bytes, bool thenEnd) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    if (thenEnd) {
      ::close(fds_[1]);
      fds_[1] = -1;
    }
  }
  int fds_[2] = {-1, -1};
};

TEST_F(PipeKeyboard, BytesAreKeysAndTheEndIsABreak) {
  TerminalKeyboard kb(fds_[0]);
  EXPECT_TRUE(kb.inputRedirected());
  feed("a\n\x1b[", true);
  EXPECT_EQ(kb.checkBreak(), BreakCheck::None);  // reads nothing by itself
  EXPECT_EQ(kb.pollKey(), "a");
  EXPECT_EQ(kb.pollKey(), "\r");
  EXPECT_EQ(kb.pollKey(), "\x1b");  // no sequences from a pipe
  EXPECT_EQ(kb.pollKey(), "[");
  EXPECT_EQ(kb.pollKey(), "");      // end of input
  EXPECT_EQ(kb.checkBreak(), BreakCheck::Break);
  kb.waitForKey();  // returns at once: nothing can come any more
  EXPECT_EQ(kb.pollKey(), "");
}

TEST_F(PipeKeyboard, WaitForKeyQueuesTheNextByte) {
  TerminalKeyboard kb(fds_[0]);
  feed("xy", false);
  kb.waitForKey();
  EXPECT_EQ(kb.pollKey(), "x");
  kb.waitForKey();
  feed("", true);
  kb.waitForKey();  // end of input ends the wait too
  EXPECT_EQ(kb.pollKey(), "y");
  EXPECT_EQ(kb.checkBreak(), BreakCheck::Break);
}

TEST_F(PipeKeyboard, PauseFromAPipe) {
  TerminalKeyboard kb(fds_[0]);
  feed("\x13zk", true);
  EXPECT_EQ(kb.pollKey(), "");  // the pause key is no key
  EXPECT_EQ(kb.checkBreak(), BreakCheck::None);
  EXPECT_EQ(kb.pollKey(), "k");
}

// Input that has ended never waits: not in a pause it meets, not in the
// wait for a key; the end is a break.
TEST_F(PtyKeyboard, TerminalThatHangsUpDuringAPauseNeverWaits) {
  TerminalKeyboard kb(slave_);
  type("\x13");
  EXPECT_EQ(kb.pollKey(), "");  // takes in the pause
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(kb.checkBreak(), BreakCheck::Break);
  kb.waitForKey();
  EXPECT_EQ(kb.pollKey(), "");
}

TEST_F(PipeKeyboard, InputThatEndsDuringAPauseNeverWaits) {
  TerminalKeyboard kb(fds_[0]);
  feed("\x13", true);
  EXPECT_EQ(kb.pollKey(), "");
  EXPECT_EQ(kb.checkBreak(), BreakCheck::Break);
  kb.waitForKey();
  EXPECT_EQ(kb.pollKey(), "");
}

TEST_F(PipeKeyboard, EndingSignalEndsTheWait) {
  signals::install();
  signals::reset();
  TerminalKeyboard kb(fds_[0]);
  std::raise(SIGTERM);
  try {
    kb.waitForKey();
    ADD_FAILURE() << "the wait did not end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 128 + SIGTERM);
  }
  signals::reset();
}

}  // namespace
}  // namespace vs
