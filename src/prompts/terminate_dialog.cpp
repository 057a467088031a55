// The terminate dialog: save the next label and quit, quit without saving,
// or return to the main menu.

#include "flow/flows.h"
#include "flow/screens.h"
#include "labeling/stored_number_file.h"

namespace vs {

using namespace steps;

namespace {

Text farewellLine() {
  return Text(5, ' ') + maker::kCompany + Text(4, ' ') + maker::kProduct + Text(4, ' ') + maker::kVoiceNumber;
}

}  // namespace

const Flow& terminateDialogFlow() {
  static const Flow flow{
      FlowId::TerminateDialog,
      {
          Do("draw the terminate screen", [](App& a) { drawTerminateScreen(a); }),
          Do("poll the quit key", [](App& a) { a.quitKey = a.poll(); }),
          If("save on S", [](App& a) { return a.quitKey == "S"; }, JumpTo("keep the stored number without a label")),
          If("return on R", [](App& a) { return a.quitKey == "R"; }, GoTo(FlowId::MainMenu)),
          If("quit without saving on Q", [](App& a) { return a.quitKey == "Q"; }, JumpTo("clear the screen")),
          Jump("poll again", "poll the quit key"),

          // Before any labeling start there is no new number: the one
          // already stored is kept.
          If("keep the stored number without a label", [](App& a) { return a.currentLabel == ""; },
             JumpTo("clear the screen")),
          Do("open the stored number file", [](App& a) { stored_number::open(a); }),
          Do("store the next label", [](App& a) { stored_number::store(a, a.currentLabel); }),
          Do("close the stored number file", [](App& a) { stored_number::close(a); }),

          Do("clear the screen", [](App& a) { a.console.clearScreen(); }),
          Do("write the farewell line", [](App& a) { a.console.printLine(farewellLine()); }),
          Do("end the program", [](App& a) { a.trap.endProgram(); }),
      },
      {FlowId::TerminateDialog}};
  return flow;
}

}  // namespace vs
