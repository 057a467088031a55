// The main menu: resumes a labeling run that waits for a drive, or draws
// the menu with its continue line and dispatches the seven menu keys.

#include "flow/flows.h"
#include "flow/screens.h"

namespace vs {

using namespace steps;

namespace {

// True when the key equals one of the listed strings. The empty menuKey that the menu starts with
// matches none of the keys asked for here.
bool menuKeyIs(App& a, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (a.menuKey == k) return true;
  return false;
}

}  // namespace

// The keys are emptied first so that no choice from an earlier visit is acted on and a resumed
// labeling run starts without a menu key. C, D, G, S and E are tested twice: once to leave the
// polling loop for the action screen, and again to pick the flow. The action screen has to be
// drawn in between, because Labeling writes onto it without clearing. Q and V leave straight from
// the loop; other keys poll again.
const Flow& mainMenuFlow() {
  static const Flow flow{
      FlowId::MainMenu,
      {
          Do("clear the menu key", [](App& a) { a.menuKey = ""; }),
          Do("clear the entry key", [](App& a) { a.entryKey = ""; }),
          Do("clear the labeling loop key", [](App& a) { a.labelLoopKey = ""; }),
          Do("clear the retrieval key", [](App& a) { a.retrieveKey = ""; }),
          If("resume labeling that waits for a drive", [](App& a) { return a.resumeFlag == "A"; },
             GoTo(FlowId::Labeling)),
          Do("draw the main menu", [](App& a) { drawMainMenuScreen(a); }),
          Do("move to the continue line", [](App& a) { a.console.moveCursor(18, 18); }),
          Do("show the number to continue at", [](App& a) {
            // Retypes the line already drawn at row 18, column 18; its 32 characters leave the
            // cursor at column 50, where the number follows.
            a.console.printText("[C] Continue Labeling At Number ");
            a.console.printLine(a.continueNumber);
          }),

          Do("poll the menu key", [](App& a) { a.menuKey = a.poll(); }),
          If("draw the action screen for C, D, G, S and E",
             [](App& a) { return menuKeyIs(a, {"C", "D", "G", "S", "E"}); }, JumpTo("draw the action screen")),
          If("quit on Q", [](App& a) { return a.menuKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          If("view a disk on V", [](App& a) { return a.menuKey == "V"; }, GoTo(FlowId::DiskView)),
          Jump("poll again", "poll the menu key"),

          Do("draw the action screen", [](App& a) { drawActionScreen(a); }),
          If("choose a drive on D", [](App& a) { return a.menuKey == "D"; }, GoTo(FlowId::DriveSelection)),
          If("start labeling on S or C", [](App& a) { return menuKeyIs(a, {"S", "C"}); }, GoTo(FlowId::Labeling)),
          If("take up the stored number on G", [](App& a) { return a.menuKey == "G"; }, GoTo(FlowId::Retrieval)),
          If("enter a start number on E", [](App& a) { return a.menuKey == "E"; }, GoTo(FlowId::NumberEntry)),
      },
      {FlowId::DriveSelection}};
  return flow;
}

}  // namespace vs
