// The label sequence engine: the labeling start decides the counter from
// the start number and the route taken, the label step forms the next
// label and its command line, the labeling loop waits for the user, and the
// label apply runs LABEL.COM for the label shown.

#include "flow/flows.h"
#include "flow/screens.h"
#include "platform/text_number.h"

namespace vs {

using namespace steps;

namespace {

// A step that prints 61 spaces and moves on to the next row, so six in a row from row 14, column 1
// blank rows 14 to 19. That is the area of kLabelCommandRows, and both have to change together.
// The name is a parameter because StepRunner::add rejects a flow in which two steps share one.
Step blankLabelRow(std::string_view name) {
  return Do(name, [](App& a) { a.console.printLine(Text(61, ' ')); });
}

}  // namespace

// The label step advances the counter before it forms a label, so the labeling start sets the
// counter one below the first label wanted. On S it is 0, giving label 1. On C with continueNumber
// 00000000012 it is 12, lowered to 11, giving 12 again. A set entered, detour or retrieved flag
// lowers it by one in the same way, and each flag is cleared after its test so that it counts for
// one start only. Without any of these, as for a label captured in the disk view, 12 leads to 13.
const Flow& labelingFlow() {
  // The label step writes the counter's digits over the end of an 11-character label: 12 has 2
  // digits, goes in at position 12 - 2 = 10 and gives 00000000012. With drive A the command is
  // then " LABEL.COM A:00000000012 exit". The label is reset at each labeling start because the
  // splice replaces only as many characters as there are digits: 5 spliced into 00000000120 would
  // give 00000000125.
  static const Flow flow{
      FlowId::Labeling,
      {
          // Labeling start.
          Do("clear the resume flag", [](App& a) { a.resumeFlag = ""; }),
          If("skip blanking without a start number", [](App& a) { return !(a.startNumber > ""); },
             JumpTo("heading 00000000001 without a start number")),
          Do("move to the prompt line", [](App& a) { a.console.moveCursor(13, 10); }),
          Do("blank the prompt line", [](App& a) { a.console.printLine(Text(59, ' ')); }),
          Do("move to the number line", [](App& a) { a.console.moveCursor(15, 20); }),
          Do("blank the number line", [](App& a) { a.console.printLine(Text(36, ' ')); }),
          If("keep the start number without a continue number", [](App& a) { return a.continueNumber == ""; },
             JumpTo("heading 00000000001 without a start number")),
          If("continue at the continue number on C", [](App& a) { return a.menuKey == "C"; },
             [](App& a) { a.startNumber = a.continueNumber; }),
          If("heading 00000000001 without a start number", [](App& a) { return a.startNumber == ""; },
             [](App& a) { a.headingNumber = "00000000001"; }),
          If("heading shows the start number", [](App& a) { return a.startNumber >= "0"; },
             [](App& a) { a.headingNumber = a.startNumber; }),
          Do("move to the heading", [](App& a) { a.console.moveCursor(5, 21); }),
          Do("show the heading", [](App& a) {
            // Has to be printed before the label step, which reuses headingNumber for the
            // counter's decimal text.
            a.console.printText("START NEW LABEL SEQUENCE AT ");
            a.console.printLine(a.headingNumber);
          }),
          Do("set the command prefix", [](App& a) { a.cmdPrefix = " LABEL.COM "; }),
          Do("reset the label", [](App& a) { a.currentLabel = "00000000001"; }),
          Do("set the command suffix", [](App& a) { a.cmdSuffix = " exit"; }),
          Do("set the colon", [](App& a) { a.colon = ":"; }),
          If("S starts at 00000000001", [](App& a) { return a.menuKey == "S"; },
             [](App& a) { a.startNumber = "00000000001"; }),
          If("S clears the entered flag", [](App& a) { return a.menuKey == "S"; }, [](App& a) { a.enteredFlag = ""; }),
          If("S clears the detour flag", [](App& a) { return a.menuKey == "S"; },
             [](App& a) { a.driveDetourFlag = ""; }),
          If("S clears the retrieved flag", [](App& a) { return a.menuKey == "S"; },
             [](App& a) { a.retrievedFlag = ""; }),
          Do("counter from the start number", [](App& a) { a.counter = toCounter(numericValue(a.startNumber)); }),
          If("C continues at the number itself", [](App& a) { return a.menuKey == "C"; },
             [](App& a) { a.counter.decrement(); }),
          If("S counts from zero", [](App& a) { return a.menuKey == "S"; }, [](App& a) { a.counter = 0; }),
          If("an entered number is written first", [](App& a) { return a.enteredFlag == "1"; },
             [](App& a) { a.counter.decrement(); }),
          Do("clear the entered flag", [](App& a) { a.enteredFlag = ""; }),
          If("the waiting label is offered again", [](App& a) { return a.driveDetourFlag == "1"; },
             [](App& a) { a.counter.decrement(); }),
          Do("clear the detour flag", [](App& a) { a.driveDetourFlag = ""; }),
          If("a stored number is written first", [](App& a) { return a.retrievedFlag == "1"; },
             [](App& a) { a.counter.decrement(); }),
          Do("clear the retrieved flag", [](App& a) { a.retrievedFlag = ""; }),
          Do("forget the menu key", [](App& a) { a.menuKey = ""; }),

          // Label step.
          Do("advance the counter", [](App& a) { a.counter.increment(); }),
          Do("counter as signed decimal", [](App& a) { a.headingNumber = signedDecimal(a.counter); }),
          Do("counter digits without the blank", [](App& a) { a.counterDigits = trimLeadingBlanks(a.headingNumber); }),
          Do("count the digits", [](App& a) { a.digitCount = Int16::fit(static_cast<long long>(a.counterDigits.size())); }),
          Do("place the digits at the end", [](App& a) { a.splicePos = Int16::fit(12 - a.digitCount); }),
          Do("splice the digits into the label",
             [](App& a) { spliceText(a.currentLabel, a.splicePos, a.digitCount, a.counterDigits); }),
          Do("compose the label command",
             [](App& a) { a.labelCommand = a.cmdPrefix + a.driveLetter + a.colon + a.currentLabel + a.cmdSuffix; }),
          Do("move to the label line", [](App& a) { a.console.moveCursor(13, 20); }),
          Do("show the label", [](App& a) {
            // Row 13 is not blanked between labels: the 31 characters here and the 11 of the label
            // fill columns 20 to 61 each time, so a new label covers the old one.
            a.console.printText("Continuing Label Sequence With ");
            // On R this label is copied to continueNumber before the start number and the counter
            // are reset, so the label shown but not yet applied is the one that C in the main menu
            // starts with.
            a.console.printLine(a.currentLabel);
          }),
          Do("move to the command output area", [](App& a) { a.console.moveCursor(14, 1); }),
          blankLabelRow("blank row 14"),
          blankLabelRow("blank row 15"),
          blankLabelRow("blank row 16"),
          blankLabelRow("blank row 17"),
          blankLabelRow("blank row 18"),
          blankLabelRow("blank row 19"),
          Do("leave the cursor for the command's output", [](App& a) { a.console.moveCursor(14, 1); }),

          // Labeling loop.
          Do("poll the labeling key", [](App& a) { a.labelLoopKey = a.poll(); }),
          If("apply the label on C", [](App& a) { return a.labelLoopKey == "C"; }, JumpTo("resume after a drive is chosen")),
          If("R remembers the label to continue at", [](App& a) { return a.labelLoopKey == "R"; },
             [](App& a) { a.continueNumber = a.currentLabel; }),
          If("R resets the start number", [](App& a) { return a.labelLoopKey == "R"; },
             [](App& a) { a.startNumber = "00000000001"; }),
          If("R resets the counter", [](App& a) { return a.labelLoopKey == "R"; }, [](App& a) { a.counter = 1; }),
          If("R returns to the main menu", [](App& a) { return a.labelLoopKey == "R"; }, GoTo(FlowId::MainMenu)),
          If("quit on Q", [](App& a) { return a.labelLoopKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          Jump("poll again", "poll the labeling key"),

          // Label apply: without a drive, choose one first and come back.
          If("resume after a drive is chosen", [](App& a) { return a.driveLetter == ""; },
             [](App& a) { a.resumeFlag = "A"; }),
          If("counter to zero while no drive is chosen", [](App& a) { return a.driveLetter == ""; },
             [](App& a) { a.counter = 0; }),
          If("choose a drive first", [](App& a) { return a.driveLetter == ""; }, GoTo(FlowId::DriveSelection)),
          Do("run the label command", [](App& a) {
            // LABEL.COM's lines keep to the rows the label step blanked.
            a.console.keepCommandOutputTo(kLabelCommandRows);
            // Reached once a drive is chosen. Without one, resumeFlag becomes "A" and control
            // leaves for DriveSelection; the main menu, on finding the flag, transfers back to the
            // labeling start. That clears the flag, which would otherwise send each later visit to
            // the menu back here, and leads on to composing labelCommand again, since the one made
            // earlier has no drive letter in it.
            a.shell.runCommand(a.labelCommand);
          }),
          Do("beep for the labeled disk", [](App& a) { a.console.beep(); }),
          Jump("on to the next label", "advance the counter"),
      },
      {FlowId::Labeling, "advance the counter"}};
  return flow;
}

}  // namespace vs
