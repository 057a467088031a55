#pragma once
// In-memory platform services for scenario tests: a keyboard fed from a
// script, a clock that advances on every reading, a display that counts
// beeps, and a command shell that records what it was asked to run.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/files/file_store.h"
#include "platform/terminal/keyboard.h"

namespace vs::testing {

// Thrown when the program asks for a key the script no longer has: the
// scenario ends there and the test inspects what the program left.
struct ScriptExhausted {};

// Key texts for the script.
inline const Text kEnter = "\r";
inline const Text kUp = std::string("\0H", 2);
inline const Text kF1 = std::string("\0;", 2);
inline const Text kF4 = std::string("\0>", 2);
inline const Text kShiftF4 = std::string("\0W", 2);
inline const Text kBreak = "<break>";
inline const Text kPause = "<pause>";

class RecordingDisplay : public Display {
 public:
  void bell() override { ++bells; }
  bool outputRedirected() const override { return redirected; }
  int bells = 0;
  bool redirected = false;
};

// Keys are "typed" as the program asks for them: a poll with an empty
// queue types the next scripted key first, a wait for a key types the next
// one and leaves it queued. typeAhead() puts keys into the queue at once.
// A key that the handler beneath the flows takes is not queued; it ends
// no wait or pause, so those type on until a key that would.
class ScriptedKeyboard : public Keyboard {
 public:
  void script(const std::vector<Text>& keys) {
    for (const auto& k : keys) pending_.push_back(k);
  }
  void typeAhead(const std::vector<Text>& keys) {
    for (const auto& k : keys) type(k);
  }

  Text pollKey() override;
  void waitForKey() override;
  BreakCheck checkBreak() override;
  void clearQueue() override { queue_.clear(); }
  bool inputRedirected() const override { return redirected; }
  std::string takeQueuedBytes() override;
  void requeueBytes(const std::string& bytes) override;

  const std::deque<Text>& queue() const { return queue_; }
  std::size_t pendingCount() const { return pending_.size(); }
  int waits = 0;
  // Runs at every wait for a key, before the key is typed.
  std::function<void()> onWait;
  // Runs when a child program is given the keys queued (to type ahead the
  // keys it is to read).
  std::function<void()> onChildStart;
  bool redirected = false;
  // Empty polls allowed in a row once the script is used up.
  int idlePollLimit = 1000;

 private:
  // False for a key handled beneath the flows.
  bool type(const Text& key);
  void actOnKeysBeneathInFront();
  bool typeNext();
  // Types until a key that ends a wait or pause; keys handled beneath act
  // on the way in a wait.
  bool typeNextKeyEvent(bool inWait);

  std::deque<Text> pending_;
  std::deque<Text> queue_;
  bool breakRequested_ = false;
  bool pauseRequested_ = false;
  int idlePolls_ = 0;
};

// A clock that starts at a given time and advances by `step` hundredths on
// every reading; onReading runs before each reading (to type keys, say).
class FakeClock : public Clock {
 public:
  FakeClock(int h = 12, int m = 0, int s = 0, int hundredths = 0) { set(h, m, s, hundredths); }
  void set(int h, int m, int s, int hundredths) { now_ = ((h * 60 + m) * 60 + s) * 100 + hundredths; }
  Text timeOfDay() override;
  void pauseBriefly() override { ++briefPauses; }

  int step = 37;
  int readings = 0;
  int briefPauses = 0;
  std::function<void(int reading)> onReading;

 private:
  long now_ = 0;
};

class FakeShell : public CommandShell {
 public:
  void runCommand(const Text& commandLine) override {
    commands.push_back(commandLine);
    if (effect) effect(commandLine);
  }
  std::vector<Text> commands;
  std::function<void(const Text&)> effect;
};

}  // namespace vs::testing
