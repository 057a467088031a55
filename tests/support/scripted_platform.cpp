/*
 * Plays a test's scripted keys and clock to the program. Keys move from pending_ to queue_ as the
 * program polls or waits, while Break and Pause become flags that checkBreak consumes. Keys
 * beneath are acted on at the front of the queue, and ScriptExhausted ends a run that needs more
 * keys than the script has.
 */
#include "scripted_platform.h"

#include "platform/failure.h"

namespace vs::testing {

bool ScriptedKeyboard::type(const Text& key) {
  if (key == kBreak)
    breakRequested_ = true;
  else if (key == kPause)
    pauseRequested_ = true;
  else
    queue_.push_back(key);
  return !isKeyBeneath(key);
}

void ScriptedKeyboard::actOnKeysBeneathInFront() {
  while (!queue_.empty() && isKeyBeneath(queue_.front())) {
    const Text key = queue_.front();
    queue_.pop_front();
    actBeneath(key);
  }
}

bool ScriptedKeyboard::typeNext() {
  if (pending_.empty()) return false;
  const Text key = pending_.front();
  pending_.pop_front();
  type(key);
  return true;
}

// Skips over keys beneath until another key arrives. Outside a wait they stay queued.
bool ScriptedKeyboard::typeNextKeyEvent(bool inWait) {
  while (!pending_.empty()) {
    const Text key = pending_.front();
    pending_.pop_front();
    const bool event = type(key);
    if (inWait) actOnKeysBeneathInFront();
    if (event) return true;
  }
  return false;
}

Text ScriptedKeyboard::pollKey() {
  actOnKeysBeneathInFront();
  if (queue_.empty() && !breakRequested_ && !pauseRequested_) {
    typeNext();
    actOnKeysBeneathInFront();
  }
  if (queue_.empty()) {
    // With a limit of 3, the fourth empty poll in a row throws once the script is used up.
    if (pending_.empty() && !breakRequested_ && ++idlePolls_ > idlePollLimit) throw ScriptExhausted{};
    return "";
  }
  idlePolls_ = 0;
  Text key = queue_.front();
  queue_.pop_front();
  return key;
}

void ScriptedKeyboard::waitForKey() {
  ++waits;
  if (onWait) onWait();
  actOnKeysBeneathInFront();
  if (!typeNextKeyEvent(true)) throw ScriptExhausted{};
}

BreakCheck ScriptedKeyboard::checkBreak() {
  if (pauseRequested_) {
    pauseRequested_ = false;
    // The key that ends the pause is discarded.
    if (!typeNextKeyEvent(false)) throw ScriptExhausted{};
    // type() appends, so the key that ended the pause is at the back. Break is never queued, so
    // nothing is removed for it.
    if (!breakRequested_ && !queue_.empty()) queue_.pop_back();
  }
  if (breakRequested_) {
    breakRequested_ = false;
    queue_.clear();
    return BreakCheck::Break;
  }
  return BreakCheck::None;
}

std::string ScriptedKeyboard::takeQueuedBytes() {
  if (onChildStart) onChildStart();
  std::string bytes;
  while (!queue_.empty() && !isKeyBeneath(queue_.front())) {
    bytes += queue_.front();
    queue_.pop_front();
  }
  return bytes;
}

void ScriptedKeyboard::requeueBytes(const std::string& bytes) {
  // Going backwards keeps the order: for "ab", b is pushed first and a lands before it.
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) queue_.push_front(Text(1, *it));
}

Text FakeClock::timeOfDay() {
  if (onReading) onReading(readings);
  ++readings;
  // Each reading returns the time before the step, which wraps at midnight. A t of 360150 gives
  // 3601 seconds, or 1:00:01 and 50 hundredths.
  const long t = now_;
  now_ = (now_ + step) % (24L * 3600 * 100);
  const long seconds = t / 100;
  return formatTimeOfDay(static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                         static_cast<int>(seconds % 60), static_cast<int>(t % 100));
}

}  // namespace vs::testing
