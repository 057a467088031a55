// Start-up: the introduction screen, then either the three-second pause
// (the stored number is there) or the first-run information screen.

#include "flow/flows.h"
#include "flow/screens.h"
#include "labeling/text_number.h"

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
          Do([](App& a) { a.runner.armWithHandler(FlowId::ErrorPrompt); }),
          Do([](App& a) { drawIntroScreen(a); }),
          Go(FlowId::StartUpCheck),

          // First run: the introduction screen waits for a key.
          At("wait on introduction", [](App& a) { a.keyboard.waitForKey(); }),
          Jump("show information"),

          // Normal path: a pause of three seconds, counted modulo 60.
          At("start pause", [](App& a) { a.startSecText = secondsOfDay(a); }),
          Do([](App& a) { a.startSecond = decimalValue(a.startSecText); }),
          If([](App& a) { return a.startSecond == 57; }, [](App& a) { a.startSecond = -3; }),
          If([](App& a) { return a.startSecond == 58; }, [](App& a) { a.startSecond = -2; }),
          If([](App& a) { return a.startSecond == 59; }, [](App& a) { a.startSecond = -1; }),
          At("read clock", [](App& a) { a.nowSecText = secondsOfDay(a); }),
          Do([](App& a) { a.nowSecond = decimalValue(a.nowSecText); }),
          If([](App& a) { return Int16::add(a.startSecond, 3) == a.nowSecond; }, JumpTo("beep")),
          Jump("read clock"),

          // First run, continued.
          At("show information", [](App& a) { drawInfoScreen(a); }),
          Do([](App& a) { a.keyboard.waitForKey(); }),

          At("beep", [](App& a) { a.console.beep(); }),
      },
      {FlowId::MainMenu}};
  return flow;
}

}  // namespace vs
