// The label sequence engine: the labeling start decides the counter from
// the start number and the route taken, the label step forms the next
// label and its command line, the labeling loop waits for the user, and the
// label apply runs LABEL.COM for the label shown.

#include "flow/flows.h"
#include "labeling/text_number.h"

namespace vs {

using namespace steps;

namespace {

Step blankLabelRow() {
  return Do([](App& a) { a.console.printLine(Text(61, ' ')); });
}

}  // namespace

const Flow& labelingFlow() {
  static const Flow flow{
      FlowId::Labeling,
      {
          // Labeling start.
          Do([](App& a) { a.resumeFlag = ""; }),
          If([](App& a) { return !(a.startNumber > ""); }, JumpTo("choose heading")),
          Do([](App& a) { a.console.moveCursor(13, 10); }),
          Do([](App& a) { a.console.printLine(Text(59, ' ')); }),
          Do([](App& a) { a.console.moveCursor(15, 20); }),
          Do([](App& a) { a.console.printLine(Text(36, ' ')); }),
          If([](App& a) { return a.continueNumber == ""; }, JumpTo("choose heading")),
          If([](App& a) { return a.menuKey == "C"; }, [](App& a) { a.startNumber = a.continueNumber; }),
          labelled("choose heading",
                   If([](App& a) { return a.startNumber == ""; }, [](App& a) { a.headingNumber = "00000000001"; })),
          If([](App& a) { return a.startNumber >= "0"; }, [](App& a) { a.headingNumber = a.startNumber; }),
          Do([](App& a) { a.console.moveCursor(5, 21); }),
          Do([](App& a) {
            a.console.printText("START NEW LABEL SEQUENCE AT ");
            a.console.printLine(a.headingNumber);
          }),
          Do([](App& a) { a.cmdPrefix = " LABEL.COM "; }),
          Do([](App& a) { a.currentLabel = "00000000001"; }),
          Do([](App& a) { a.cmdSuffix = " exit"; }),
          Do([](App& a) { a.colon = ":"; }),
          If([](App& a) { return a.menuKey == "S"; }, [](App& a) { a.startNumber = "00000000001"; }),
          If([](App& a) { return a.menuKey == "S"; }, [](App& a) { a.enteredFlag = ""; }),
          If([](App& a) { return a.menuKey == "S"; }, [](App& a) { a.driveDetourFlag = ""; }),
          If([](App& a) { return a.menuKey == "S"; }, [](App& a) { a.retrievedFlag = ""; }),
          Do([](App& a) { a.counter = toCounter(numericValue(a.startNumber)); }),
          If([](App& a) { return a.menuKey == "C"; }, [](App& a) { a.counter.decrement(); }),
          If([](App& a) { return a.menuKey == "S"; }, [](App& a) { a.counter = 0; }),
          If([](App& a) { return a.enteredFlag == "1"; }, [](App& a) { a.counter.decrement(); }),
          Do([](App& a) { a.enteredFlag = ""; }),
          If([](App& a) { return a.driveDetourFlag == "1"; }, [](App& a) { a.counter.decrement(); }),
          Do([](App& a) { a.driveDetourFlag = ""; }),
          If([](App& a) { return a.retrievedFlag == "1"; }, [](App& a) { a.counter.decrement(); }),
          Do([](App& a) { a.retrievedFlag = ""; }),
          Do([](App& a) { a.menuKey = ""; }),

          // Label step.
          At("label step", [](App& a) { a.counter.increment(); }),
          Do([](App& a) { a.headingNumber = signedDecimal(a.counter); }),
          Do([](App& a) { a.counterDigits = trimLeadingBlanks(a.headingNumber); }),
          Do([](App& a) { a.digitCount = Int16::fit(static_cast<long long>(a.counterDigits.size())); }),
          Do([](App& a) { a.splicePos = Int16::fit(12 - a.digitCount); }),
          Do([](App& a) { spliceText(a.currentLabel, a.splicePos, a.digitCount, a.counterDigits); }),
          Do([](App& a) { a.labelCommand = a.cmdPrefix + a.driveLetter + a.colon + a.currentLabel + a.cmdSuffix; }),
          Do([](App& a) { a.console.moveCursor(13, 20); }),
          Do([](App& a) {
            a.console.printText("Continuing Label Sequence With ");
            a.console.printLine(a.currentLabel);
          }),
          Do([](App& a) { a.console.moveCursor(14, 1); }),
          blankLabelRow(),
          blankLabelRow(),
          blankLabelRow(),
          blankLabelRow(),
          blankLabelRow(),
          blankLabelRow(),
          Do([](App& a) { a.console.moveCursor(14, 1); }),

          // Labeling loop.
          At("poll label key", [](App& a) { a.labelLoopKey = a.poll(); }),
          If([](App& a) { return a.labelLoopKey == "C"; }, JumpTo("apply label")),
          If([](App& a) { return a.labelLoopKey == "R"; }, [](App& a) { a.continueNumber = a.currentLabel; }),
          If([](App& a) { return a.labelLoopKey == "R"; }, [](App& a) { a.startNumber = "00000000001"; }),
          If([](App& a) { return a.labelLoopKey == "R"; }, [](App& a) { a.counter = 1; }),
          If([](App& a) { return a.labelLoopKey == "R"; }, GoTo(FlowId::MainMenu)),
          If([](App& a) { return a.labelLoopKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          Jump("poll label key"),

          // Label apply: without a drive, choose one first and come back.
          labelled("apply label",
                   If([](App& a) { return a.driveLetter == ""; }, [](App& a) { a.resumeFlag = "A"; })),
          If([](App& a) { return a.driveLetter == ""; }, [](App& a) { a.counter = 0; }),
          If([](App& a) { return a.driveLetter == ""; }, GoTo(FlowId::DriveSelection)),
          Do([](App& a) { a.shell.runCommand(a.labelCommand); }),
          Do([](App& a) { a.console.beep(); }),
          Jump("label step"),
      },
      {FlowId::Labeling, "label step"}};
  return flow;
}

}  // namespace vs
