// Drive selection: asks for drive A or B on row 13 of the screen showing.

#include "flow/flows.h"

namespace vs {

using namespace steps;

const Flow& driveSelectionFlow() {
  static const Flow flow{
      FlowId::DriveSelection,
      {
          // Every poll lands in driveLetter; leaving with "Q" puts back the
          // drive chosen before, so a "Q" is never taken for a drive.
          Do("remember the chosen drive", [](App& a) { a.driveBeforeSelection = a.driveLetter; }),
          Do("move to the prompt line", [](App& a) { a.console.moveCursor(13, 20); }),
          Do("blank the prompt line", [](App& a) { a.console.printLine(Text(50, ' ')); }),
          Do("move to the prompt", [](App& a) { a.console.moveCursor(13, 20); }),
          Do("ask for the drive", [](App& a) { a.console.printLine("Press Key Indicating Drive Choice [A] [B]"); }),

          If("note a detour from the labeling loop", [](App& a) { return a.labelLoopKey == "C"; },
             [](App& a) { a.driveDetourFlag = "1"; }),
          Do("poll the drive key", [](App& a) { a.driveLetter = a.poll(); }),
          If("drive A chosen", [](App& a) { return a.driveLetter == "A"; }, GoTo(FlowId::MainMenu)),
          If("drive B chosen", [](App& a) { return a.driveLetter == "B"; }, GoTo(FlowId::MainMenu)),
          If("quit on Q, keeping the drive chosen before", [](App& a) { return a.driveLetter == "Q"; },
             [](App& a) {
               a.driveLetter = a.driveBeforeSelection;
               return Next::transfer(FlowId::TerminateDialog);
             }),
          If("take R for drive A", [](App& a) { return a.driveLetter == "R"; }, [](App& a) { a.driveLetter = "A"; }),
          If("return with drive A", [](App& a) { return a.driveLetter == "A"; }, GoTo(FlowId::MainMenu)),
          Jump("poll again", "note a detour from the labeling loop"),
      },
      {FlowId::DriveSelection, "note a detour from the labeling loop"}};
  return flow;
}

}  // namespace vs
