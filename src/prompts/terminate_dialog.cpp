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
          Do([](App& a) { drawTerminateScreen(a); }),
          At("poll quit key", [](App& a) { a.quitKey = a.poll(); }),
          If([](App& a) { return a.quitKey == "S"; }, JumpTo("save")),
          If([](App& a) { return a.quitKey == "R"; }, GoTo(FlowId::MainMenu)),
          If([](App& a) { return a.quitKey == "Q"; }, JumpTo("farewell")),
          Jump("poll quit key"),

          // Before any labeling start there is no new number: the one
          // already stored is kept.
          labelled("save", If([](App& a) { return a.currentLabel == ""; }, JumpTo("farewell"))),
          Do([](App& a) { stored_number::open(a); }),
          Do([](App& a) { stored_number::store(a, a.currentLabel); }),
          Do([](App& a) { stored_number::close(a); }),

          At("farewell", [](App& a) { a.console.clearScreen(); }),
          Do([](App& a) { a.console.printLine(farewellLine()); }),
          Do([](App& a) { a.trap.endProgram(); }),
      },
      {FlowId::TerminateDialog}};
  return flow;
}

}  // namespace vs
