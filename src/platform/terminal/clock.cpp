/*
 * Formats a time rounded to the nearest second, carrying upward: 23:59:59 with 50 hundredths gives
 * 24:00:00, not 00:00:00.
 */
#include <cstdio>

#include "platform/terminal/keyboard.h"

namespace vs {

Text formatTimeOfDay(int hours, int minutes, int seconds, int hundredths) {
  if (hundredths >= 50 && ++seconds == 60) {
    seconds = 0;
    if (++minutes == 60) {
      minutes = 0;
      ++hours;
    }
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hours % 100, minutes, seconds);
  return buf;
}

}  // namespace vs
