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
          Do([](App& a) { a.driveBeforeSelection = a.driveLetter; }),
          Do([](App& a) { a.console.moveCursor(13, 20); }),
          Do([](App& a) { a.console.printLine(Text(50, ' ')); }),
          Do([](App& a) { a.console.moveCursor(13, 20); }),
          Do([](App& a) { a.console.printLine("Press Key Indicating Drive Choice [A] [B]"); }),

          labelled("poll drive key",
                   If([](App& a) { return a.labelLoopKey == "C"; }, [](App& a) { a.driveDetourFlag = "1"; })),
          Do([](App& a) { a.driveLetter = a.poll(); }),
          If([](App& a) { return a.driveLetter == "A"; }, GoTo(FlowId::MainMenu)),
          If([](App& a) { return a.driveLetter == "B"; }, GoTo(FlowId::MainMenu)),
          If([](App& a) { return a.driveLetter == "Q"; },
             [](App& a) {
               a.driveLetter = a.driveBeforeSelection;
               return Next::transfer(FlowId::TerminateDialog);
             }),
          If([](App& a) { return a.driveLetter == "R"; }, [](App& a) { a.driveLetter = "A"; }),
          If([](App& a) { return a.driveLetter == "A"; }, GoTo(FlowId::MainMenu)),
          Jump("poll drive key"),
      },
      {FlowId::DriveSelection, "poll drive key"}};
  return flow;
}

}  // namespace vs
