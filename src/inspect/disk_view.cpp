// The disk view: lists the disk in the chosen drive, reads its label through
// the command interpreter's VOL into "TEMPOR.FIL", and offers to capture the
// label as the number the sequence continues after.

#include "flow/flows.h"
#include "flow/screens.h"
#include "inspect/vol_report.h"

namespace vs {

using namespace steps;

namespace {

constexpr const char* kReportFile = "TEMPOR.FIL";
constexpr int kChannel = 1;

}  // namespace

const Flow& diskViewFlow() {
  static const Flow flow{
      FlowId::DiskView,
      {
          // Showing a disk.
          At("show disk", [](App& a) { drawViewScreen(a); }),
          Do([](App& a) { a.console.moveCursor(18, 35); }),
          Do([](App& a) { a.console.printLine(">"); }),
          Do([](App& a) { a.console.moveCursor(18, 47); }),
          Do([](App& a) { a.console.printLine("<"); }),
          Do([](App& a) { a.console.setTextWindow(7, 16); }),
          Do([](App& a) { a.colon = ":"; }),
          If([](App& a) { return a.driveLetter == ""; }, JumpTo("drive prompt")),
          Do([](App& a) { a.files.listFiles(a.driveLetter + a.colon); }),
          Do([](App& a) { a.volCommand = "VOL " + a.driveLetter + a.colon + ">" + kReportFile; }),
          Do([](App& a) { a.console.setTextWindow(1, 24); }),
          Do([](App& a) { a.console.moveCursor(17, 1); }),
          Do([](App& a) { a.shell.runCommand(a.volCommand); }),
          Do([](App& a) {
            a.volOutput = "";
            a.files.openForReading(kReportFile, kChannel);
          }),
          If([](App& a) { return a.files.fileLength(kChannel) == kShortVolReport; },
             [](App& a) { a.volOutput = a.files.readBytes(kShortVolReport, kChannel); }),
          If([](App& a) { return a.files.fileLength(kChannel) == kLongVolReport; },
             [](App& a) { a.volOutput = a.files.readBytes(kLongVolReport, kChannel); }),
          Do([](App& a) { a.files.closeChannel(kChannel); }),
          Do([](App& a) { a.volLabel = volumeLabelFromReport(a.volOutput); }),
          Do([](App& a) { a.startNumber = a.volLabel; }),
          Do([](App& a) { a.console.moveCursor(18, 36); }),
          Do([](App& a) { a.console.printLine(a.startNumber); }),
          Do([](App& a) { a.files.deleteFiles(kReportFile); }),
          If([](App& a) { return a.startNumber == ""; }, JumpTo("show no label")),
          If([](App& a) { return a.startNumber > ""; }, JumpTo("poll view key")),
          At("show no label", [](App& a) { a.console.moveCursor(18, 36); }),
          Do([](App& a) { a.console.printLine("  NO LABEL "); }),

          // Key loop.
          At("poll view key", [](App& a) { a.entryKey = a.poll(); }),
          If([](App& a) { return a.entryKey == "C"; }, [](App& a) { drawActionScreen(a); }),
          If([](App& a) { return a.entryKey == "C"; }, GoTo(FlowId::Labeling)),
          If([](App& a) { return a.entryKey == "V"; }, JumpTo("show disk")),
          If([](App& a) { return a.entryKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          If([](App& a) { return a.entryKey == "R"; }, GoTo(FlowId::MainMenu)),
          If([](App& a) { return a.entryKey == "S"; }, JumpTo("drive prompt")),
          Jump("poll view key"),

          // Drive prompt.
          At("drive prompt", [](App& a) { a.console.setTextWindow(1, 24); }),
          Do([](App& a) { a.console.moveCursor(18, 1); }),
          Do([](App& a) { a.console.printLine(Text(75, ' ')); }),
          Do([](App& a) { a.console.moveCursor(18, 13); }),
          Do([](App& a) { a.console.printLine("Please Enter Letter Indicating Drive To View [A] [B]"); }),
          Do([](App& a) { a.entryKey = ""; }),
          At("poll view drive key", [](App& a) { a.viewDriveKey = a.poll(); }),
          If([](App& a) { return a.viewDriveKey == "A"; }, [](App& a) { a.driveLetter = "A"; }),
          If([](App& a) { return a.viewDriveKey == "A"; }, JumpTo("show disk")),
          If([](App& a) { return a.viewDriveKey == "B"; }, [](App& a) { a.driveLetter = "B"; }),
          If([](App& a) { return a.viewDriveKey == "B"; }, JumpTo("show disk")),
          If([](App& a) { return a.viewDriveKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          If([](App& a) { return a.viewDriveKey == "R"; }, GoTo(FlowId::MainMenu)),
          Jump("poll view drive key"),
      },
      {FlowId::DiskView, "poll view drive key"}};
  return flow;
}

}  // namespace vs
