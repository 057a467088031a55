#pragma once
// The keyboard of a real terminal.
//
// On a terminal, input is read as it arrives: every pollKey, waitForKey,
// checkBreak and clock reading first takes in what the terminal has sent
// (pump), so a break typed behind queued keys is seen at the next step. An
// empty pollKey waits a few milliseconds for input first, which keeps the
// program's tight polling loops from spinning a core. Before any wait the
// display is flushed, so the user sees the screen the program waits on.
//
// When standard input is not a terminal its bytes are the keys, each byte
// one key, read only as the program asks for one (no escape sequences).
// The end of that input is a break request, so the program ends on the
// break path instead of waiting forever.
//
// Ending signals (SIGTERM, SIGHUP, SIGINT) end every wait with ProgramExit.

#include <chrono>
#include <cstddef>
#include <deque>

#include "platform/terminal/console.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"

namespace vs {

class TerminalKeyboard : public Keyboard {
 public:
  // `display` (may be null) is flushed before every wait.
  explicit TerminalKeyboard(int inFd = 0, Display* display = nullptr);

  Text pollKey() override;
  void waitForKey() override;
  BreakCheck checkBreak() override;
  void clearQueue() override { queue_.clear(); }
  bool inputRedirected() const override { return !inputIsTerminal_; }
  std::string takeQueuedBytes() override;
  void requeueBytes(const std::string& bytes) override;
  int rawInputFd() const override { return inFd_; }

  // Takes in what a terminal has sent, waiting up to timeoutMs (-1: until
  // something arrives) for input or a signal; the display is flushed first
  // unless timeoutMs is 0. On redirected input it only waits: those bytes
  // are read when a key is asked for.
  void pump(int timeoutMs);

  // Keys held at most; further keys are dropped until there is room.
  static constexpr std::size_t kCapacity = 1024;
  // How long an empty pollKey waits for input. A key or a signal ends the
  // wait at once, so it only sets how often an idle key loop wakes up.
  static constexpr int kPollWaitMs = 20;
  // How long after an Esc the rest of a sequence may take to arrive. Over
  // a slow or congested remote link a sequence can come in pieces tens or
  // hundreds of milliseconds apart, and a piece taken for typed letters
  // can act (a split Right arrow would be Esc, "[", "C": a label written).
  // No key loop uses a lone Esc, so waiting long costs nothing but a late
  // Esc; half a second is what terminal multiplexers wait by default.
  static constexpr int kEscapeWaitMs = 500;

 private:
  struct QueuedKey {
    Text key;
    std::string raw;
  };
  using Steady = std::chrono::steady_clock;

  void accept(const KeyEvent& event);
  // The keys handled beneath at the front of the queue act and leave it.
  void actOnKeysBeneathInFront();
  void acceptAll(const std::vector<KeyEvent>& events);
  void readAvailable();
  // Redirected input: the next byte as a key event; false at its end.
  bool readOneByte();
  void endOfInput();
  int escapeWaitLeft() const;

  int inFd_;
  Display* display_;
  bool inputIsTerminal_;
  KeyDecoder decoder_;
  Steady::time_point lastByte_{};
  std::deque<QueuedKey> queue_;
  unsigned long keyEvents_ = 0;
  bool breakRequested_ = false;
  bool pausing_ = false;  // the pause key was pressed; the next key event ends the pause
  bool inputEnded_ = false;
};

}  // namespace vs
