/*
 * Waits by pumping the keyboard, or by sleeping when there is none, and reads the wall clock after
 * that wait.
 */
#include "platform/terminal/terminal_clock.h"

#include <time.h>

#include <chrono>

#include "platform/terminal/terminal_keyboard.h"

namespace vs {

void SystemClock::idle(int ms) {
  if (keyboard_) {
    keyboard_->pump(ms);
    return;
  }
  const timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

Text SystemClock::timeOfDay() {
  idle(kReadingWaitMs);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return formatTimeOfDay(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000L));
}

void SystemClock::pauseBriefly() {
  using Steady = std::chrono::steady_clock;
  const auto end = Steady::now() + std::chrono::milliseconds(kBriefPauseMs);
  // A pump can return early, so the loop waits again for what is left. The cast rounds down: with
  // 0.4 ms left, the + 1 waits 1 ms instead of spinning on 0.
  for (auto now = Steady::now(); now < end; now = Steady::now())
    idle(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
}

}  // namespace vs
