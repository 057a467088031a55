// The disk view: lists the disk in the chosen drive, reads its label through
// the command interpreter's VOL into "TEMPOR.FIL", and offers to capture the
// label as the number the sequence continues after.

#include "flow/flows.h"
#include "flow/screens.h"
#include "inspect/vol_report.h"

namespace vs {

using namespace steps;

namespace {

// One name serves the redirection in volCommand, the clean-up registered with expectTemporaryFile,
// the open and the delete. They have to agree, or the report would be written to one file and
// looked for in another.
constexpr const char* kReportFile = "TEMPOR.FIL";
// The open, both length tests, both reads and the close use this channel. The close comes before
// the delete step, so the report is no longer open when it is removed.
constexpr int kChannel = 1;

}  // namespace

// Each disk is shown from the first step: frame and brackets, then the listing in a window of rows
// 7 to 16, which keeps it off the brackets in row 18. The window is widened before the cursor goes
// to row 17 for VOL. The label read becomes startNumber even when it is empty. C draws the action
// screen and only then transfers to Labeling, which needs that screen and advances its counter
// before the first label, so a captured 00000000012 leads to 00000000013 unless a flag lowers the
// counter.
const Flow& diskViewFlow() {
  // The drive prompt stands behind the key loop and is reached by jumps: with driveLetter empty,
  // or on S. In the first case the window is still rows 7 to 16, which is why the prompt widens it
  // itself before going to row 18. A and B set driveLetter in one step and jump to the first step
  // in another. The prompt polls into viewDriveKey, not entryKey, so the keys of the two loops do
  // not mix.
  static const Flow flow{
      FlowId::DiskView,
      {
          // Showing a disk.
          Do("draw the view screen", [](App& a) { drawViewScreen(a); }),
          Do("move to the left bracket", [](App& a) { a.console.moveCursor(18, 35); }),
          Do("show the left bracket", [](App& a) { a.console.printLine(">"); }),
          Do("move to the right bracket", [](App& a) { a.console.moveCursor(18, 47); }),
          Do("show the right bracket", [](App& a) { a.console.printLine("<"); }),
          Do("narrow the window to the listing", [](App& a) { a.console.setTextWindow(7, 16); }),
          Do("set the colon", [](App& a) { a.colon = ":"; }),
          If("ask for a drive when none is chosen", [](App& a) { return a.driveLetter == ""; },
             JumpTo("widen the window for the drive prompt")),
          Do("list the disk", [](App& a) { a.files.listFiles(a.driveLetter + a.colon); }),
          Do("compose the VOL command",
             [](App& a) { a.volCommand = "VOL " + a.driveLetter + a.colon + ">" + kReportFile; }),
          Do("widen the window again", [](App& a) { a.console.setTextWindow(1, 24); }),
          Do("move below the listing", [](App& a) { a.console.moveCursor(17, 1); }),
          Do("run VOL into the report file", [](App& a) {
            // Should the program end before the report is deleted, it is
            // removed on the way out.
            a.files.expectTemporaryFile(kReportFile);
            // VOL's question keeps to the rows of DOS's message and question.
            a.console.keepCommandOutputTo(kVolCommandRows);
            // With drive A the line is VOL A:>TEMPOR.FIL. A failure here goes to the trap and the
            // flow then takes the next step, the open, even when no report was written.
            a.shell.runCommand(a.volCommand);
          }),
          Do("open the report file", [](App& a) {
            // Emptied before the open, which may fail: otherwise the text of the disk viewed
            // before would remain and its label would be shown for this one.
            a.volOutput = "";
            // The two steps that follow read 37 or 73 bytes, chosen by the file's length. With
            // another length volOutput stays empty, the label comes out as "" and the screen shows
            // NO LABEL.
            a.files.openForReading(kReportFile, kChannel);
          }),
          If("read a short report", [](App& a) { return a.files.fileLength(kChannel) == kShortVolReport; },
             [](App& a) { a.volOutput = a.files.readBytes(kShortVolReport, kChannel); }),
          If("read a long report", [](App& a) { return a.files.fileLength(kChannel) == kLongVolReport; },
             [](App& a) { a.volOutput = a.files.readBytes(kLongVolReport, kChannel); }),
          Do("close the report file", [](App& a) { a.files.closeChannel(kChannel); }),
          Do("take the label from the report", [](App& a) { a.volLabel = volumeLabelFromReport(a.volOutput); }),
          Do("offer the label as start number", [](App& a) { a.startNumber = a.volLabel; }),
          Do("move between the brackets", [](App& a) { a.console.moveCursor(18, 36); }),
          Do("show the label", [](App& a) { a.console.printLine(a.startNumber); }),
          Do("delete the report file", [](App& a) { a.files.deleteFiles(kReportFile); }),
          If("no label read", [](App& a) { return a.startNumber == ""; }, JumpTo("move to the label place")),
          If("a label read", [](App& a) { return a.startNumber > ""; }, JumpTo("poll the view key")),
          Do("move to the label place", [](App& a) { a.console.moveCursor(18, 36); }),
          Do("show that there is no label", [](App& a) { a.console.printLine("  NO LABEL "); }),

          // Key loop.
          Do("poll the view key", [](App& a) { a.entryKey = a.poll(); }),
          If("C draws the action screen", [](App& a) { return a.entryKey == "C"; },
             [](App& a) { drawActionScreen(a); }),
          If("C continues after the captured label", [](App& a) { return a.entryKey == "C"; },
             GoTo(FlowId::Labeling)),
          If("V views the disk again", [](App& a) { return a.entryKey == "V"; }, JumpTo("draw the view screen")),
          If("quit on Q", [](App& a) { return a.entryKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          If("R returns to the main menu", [](App& a) { return a.entryKey == "R"; }, GoTo(FlowId::MainMenu)),
          If("S selects another drive", [](App& a) { return a.entryKey == "S"; },
             JumpTo("widen the window for the drive prompt")),
          Jump("poll again", "poll the view key"),

          // Drive prompt.
          Do("widen the window for the drive prompt", [](App& a) { a.console.setTextWindow(1, 24); }),
          Do("move to the label line", [](App& a) { a.console.moveCursor(18, 1); }),
          Do("blank the label line", [](App& a) { a.console.printLine(Text(75, ' ')); }),
          Do("move to the drive prompt", [](App& a) { a.console.moveCursor(18, 13); }),
          Do("ask for the drive to view",
             [](App& a) { a.console.printLine("Please Enter Letter Indicating Drive To View [A] [B]"); }),
          Do("clear the entry key", [](App& a) { a.entryKey = ""; }),
          Do("poll the drive key", [](App& a) { a.viewDriveKey = a.poll(); }),
          If("A chooses drive A", [](App& a) { return a.viewDriveKey == "A"; }, [](App& a) { a.driveLetter = "A"; }),
          If("show drive A", [](App& a) { return a.viewDriveKey == "A"; }, JumpTo("draw the view screen")),
          If("B chooses drive B", [](App& a) { return a.viewDriveKey == "B"; }, [](App& a) { a.driveLetter = "B"; }),
          If("show drive B", [](App& a) { return a.viewDriveKey == "B"; }, JumpTo("draw the view screen")),
          If("quit from the drive prompt on Q", [](App& a) { return a.viewDriveKey == "Q"; },
             GoTo(FlowId::TerminateDialog)),
          If("return from the drive prompt on R", [](App& a) { return a.viewDriveKey == "R"; },
             GoTo(FlowId::MainMenu)),
          Jump("poll the drive key again", "poll the drive key"),
      },
      {FlowId::DiskView, "poll the drive key"}};
  return flow;
}

}  // namespace vs
