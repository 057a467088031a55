#pragma once
// The system's time of day. Every reading first gives the keyboard a few
// milliseconds to take in what the terminal sent: the start-up pause reads
// the clock in a tight loop, and so it costs no CPU and typed keys are
// still read as they arrive.

#include "platform/terminal/keyboard.h"

namespace vs {

class TerminalKeyboard;

class SystemClock : public Clock {
 public:
  // `keyboard` (may be null: then the clock just sleeps) is pumped while
  // the clock waits.
  explicit SystemClock(TerminalKeyboard* keyboard = nullptr) : keyboard_(keyboard) {}

  Text timeOfDay() override;
  void pauseBriefly() override;

  // The pause ends at most this late after its second; each reading costs
  // the break checks of the steps around it.
  static constexpr int kReadingWaitMs = 20;
  static constexpr int kBriefPauseMs = 300;

 private:
  void idle(int ms);

  TerminalKeyboard* keyboard_;
};

}  // namespace vs
