// Start-up: the introduction screen, then either the three-second pause
// (the stored number is there) or the first-run information screen.

#include "flow/flows.h"
#include "flow/screens.h"
#include "platform/text_number.h"

namespace vs {

using namespace steps;

namespace {

// The seconds of the time of day, characters 7 and 8 of hh:mm:ss.
Text secondsOfDay(App& a) { return a.clock.timeOfDay().substr(6, 2); }
std::int16_t decimalValue(const Text& t) { return toCounter(numericValue(t)); }

}  // namespace

const Flow& startUpFlow() {
  static const Flow flow{
      FlowId::StartUp,
      {
          Do("arm the error trap", [](App& a) { a.runner.armWithHandler(FlowId::ErrorPrompt); }),
          Do("draw the introduction screen", [](App& a) { drawIntroScreen(a); }),
          Go("check the stored number file", FlowId::StartUpCheck),

          // First run: the introduction screen waits for a key.
          Do("wait for a key on the introduction screen", [](App& a) { a.keyboard.waitForKey(); }),
          Jump("go on to the information screen", "draw the information screen"),

          // Normal path: a pause of three seconds, counted modulo 60.
          Do("read the starting second", [](App& a) { a.startSecText = secondsOfDay(a); }),
          Do("take the starting second's value", [](App& a) { a.startSecond = decimalValue(a.startSecText); }),
          If("count second 57 as -3", [](App& a) { return a.startSecond == 57; }, [](App& a) { a.startSecond = -3; }),
          If("count second 58 as -2", [](App& a) { return a.startSecond == 58; }, [](App& a) { a.startSecond = -2; }),
          If("count second 59 as -1", [](App& a) { return a.startSecond == 59; }, [](App& a) { a.startSecond = -1; }),
          Do("read the clock's second", [](App& a) { a.nowSecText = secondsOfDay(a); }),
          Do("take the clock second's value", [](App& a) { a.nowSecond = decimalValue(a.nowSecText); }),
          If("end the pause three seconds on", [](App& a) { return Int16::add(a.startSecond, 3) == a.nowSecond; },
             JumpTo("beep")),
          Jump("keep pausing", "read the clock's second"),

          // First run, continued.
          Do("draw the information screen", [](App& a) { drawInfoScreen(a); }),
          Do("wait for a key on the information screen", [](App& a) { a.keyboard.waitForKey(); }),

          Do("beep", [](App& a) { a.console.beep(); }),
      },
      {FlowId::MainMenu}};
  return flow;
}

}  // namespace vs
