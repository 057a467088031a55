// The error trap: a failure shows its prompt and execution resumes at the
// next resumption point; a failure inside the handler is fatal.

#include <gtest/gtest.h>

#include "scenario.h"

namespace vs::testing {
namespace {

using namespace steps;

// A flow under test stands in for the main menu; it records what ran.
struct Recorder {
  std::vector<std::string> ran;
};
// Kept at namespace scope so that the captureless lambdas of a static Procedure can reach it;
// runFlow empties it before the run.
Recorder recorder;

Action record(std::string what) {
  return [what](App&) {
    recorder.ran.push_back(what);
    return Next::proceed();
  };
}
// raiseError leaves the lambda without returning, so the return type is spelled out: there is no
// return statement to deduce it from.
Action fail(int number) {
  return [number](App&) -> Next { raiseError(number); };
}
Step end() {
  return Do("end the program", [](App& a) { a.trap.endProgram(); });
}

// Installs the steps as the MainMenu flow and starts there. A later push_back may move the stored
// flows, so a Scenario should be done with its flow before the next call.
std::optional<int> runFlow(Scenario& s, std::vector<Step> steps) {
  static std::vector<Flow> keep;  // flows must outlive the run
  keep.push_back(Flow{FlowId::MainMenu, std::move(steps), {FlowId::MainMenu}});
  s.runner.add(keep.back());
  recorder.ran.clear();
  return s.runFrom({FlowId::MainMenu});
}

// Where execution resumes depends on what failed. A failed step or action goes on to the following
// step, but a failed If test goes on to that If's own action, as though the test had held. A test
// that is merely false skips its action, so "never" stays out of the list.
TEST(ErrorTrap, ResumesAfterFailedStepActionAndCondition) {
  Scenario s;
  s.keyboard.script({"k", "k", "k"});
  const auto status = runFlow(
      s, {
             Step{"fail with 53", {}, fail(53)},
             Step{"after failed step", {}, record("after failed step")},
             If("a test that fails", [](App&) -> bool { raiseError(52); }, record("action of failed test")),
             Step{"after failed test", {}, record("after failed test")},
             If("an action that fails", [](App&) { return true; }, fail(57)),
             Step{"after failed action", {}, record("after failed action")},
             If("a test that does not hold", [](App&) { return false; }, record("never")),
             end(),
         });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(recorder.ran, (std::vector<std::string>{"after failed step", "action of failed test",
                                                     "after failed test", "after failed action"}));
  EXPECT_EQ(s.keyboard.waits, 3);  // one prompt per failure
  EXPECT_EQ(s.trap.errorNumber(), 0);
}

// Execution resumes inside the procedure, at the drawing step after the failed one, and not at the
// flow step after runProcedure; otherwise "next drawing step" would be missing from the list.
TEST(ErrorTrap, FailureInsideScreenProcedureResumesWithItsNextStep) {
  Scenario s;
  s.keyboard.script({"k"});
  static const Procedure procedure = {
      [](App&) { recorder.ran.push_back("first drawing step"); },
      [](App&) { raiseError(5); },
      [](App&) { recorder.ran.push_back("next drawing step"); },
  };
  const auto status = runFlow(s, {
                                     Do("draw with a failing step", [](App& a) { a.runner.runProcedure(99, procedure); }),
                                     Step{"after the procedure", {}, record("after the procedure")},
                                     end(),
                                 });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(recorder.ran,
            (std::vector<std::string>{"first drawing step", "next drawing step", "after the procedure"}));
  EXPECT_EQ(s.keyboard.waits, 1);
}

// Error 71 calls for a prompt on row 13, but the window ends at row 5, so the handler raises an
// error of its own. The fatal message names that second error and not "Disk not ready". The single
// wait is the exit prompt's, and the status is still 0.
TEST(ErrorTrap, FailureInsideHandlerIsFatal) {
  Scenario s;
  s.keyboard.script({"k"});
  // The prompt's row 13 outside the window makes the handler itself fail.
  const auto status = runFlow(s, {
                                     Do("narrow the window above the prompt row", [](App& a) { a.console.setTextWindow(1, 5); }),
                                     Step{"fail with 71", {}, fail(71)},
                                     Step{"never", {}, record("never")},
                                 });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(recorder.ran.empty());
  const std::string screen = [&] {
    std::string all;
    for (int r = 1; r <= 25; ++r) all += s.row(r) + "\n";
    return all;
  }();
  EXPECT_NE(screen.find("Illegal function call in line 0 of module VOLSTAMP at address "), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos);
  EXPECT_EQ(s.keyboard.waits, 1);
}

// Numbers without a text of their own, here 1, 60, 77 and 255, share one fallback. The run below
// scripts no key, since a fatal error with redirected output ends without waiting for one.
TEST(ErrorTrap, FatalMessageForUnlistedNumberAndRedirectedOutput) {
  EXPECT_EQ(ErrorTrap::message(71), "Disk not ready");
  EXPECT_EQ(ErrorTrap::message(60), "Unprintable error");
  EXPECT_EQ(ErrorTrap::message(1), "Unprintable error");
  EXPECT_EQ(ErrorTrap::message(77), "Unprintable error");
  EXPECT_EQ(ErrorTrap::message(75), "Path/File access error");
  EXPECT_EQ(ErrorTrap::message(255), "Unprintable error");

  Scenario s;
  s.display.redirected = true;  // no exit prompt, no wait
  const auto status = runFlow(s, {Do("narrow the window above the prompt row", [](App& a) { a.console.setTextWindow(1, 5); }), Step{"fail with 71", {}, fail(71)}});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s.keyboard.waits, 0);
}

// Break is typed from inside the second step and ends the run before the third. The a and b typed
// ahead do not answer the exit prompt: it still waits once, for the scripted k.
TEST(ErrorTrap, BreakKeyEndsAtNextStepWithExitPrompt) {
  Scenario s;
  s.keyboard.typeAhead({"a", "b"});
  s.keyboard.script({"k"});
  const auto status = runFlow(s, {
                                     Step{"first", {}, record("first")},
                                     Do("press the break key", [&s](App&) { s.keyboard.typeAhead({kBreak}); }),
                                     Step{"never", {}, record("never")},
                                 });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(recorder.ran, std::vector<std::string>{"first"});
  std::string all;
  for (int r = 1; r <= 25; ++r) all += s.row(r);
  EXPECT_NE(all.find("*Break*"), std::string::npos);
  EXPECT_NE(all.find("Hit any key to return to system"), std::string::npos);
  EXPECT_TRUE(s.keyboard.queue().empty() || s.keyboard.queue().size() == 1);  // emptied, then the exit key
  EXPECT_EQ(s.keyboard.waits, 1);
}

}  // namespace
}  // namespace vs::testing
