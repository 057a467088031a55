// The main menu: resumes a labeling run that waits for a drive, or draws
// the menu with its continue line and dispatches the seven menu keys.

#include "flow/flows.h"
#include "flow/screens.h"

namespace vs {

using namespace steps;

namespace {

bool menuKeyIs(App& a, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (a.menuKey == k) return true;
  return false;
}

}  // namespace

const Flow& mainMenuFlow() {
  static const Flow flow{
      FlowId::MainMenu,
      {
          Do([](App& a) { a.menuKey = ""; }),
          Do([](App& a) { a.entryKey = ""; }),
          Do([](App& a) { a.labelLoopKey = ""; }),
          Do([](App& a) { a.retrieveKey = ""; }),
          If([](App& a) { return a.resumeFlag == "A"; }, GoTo(FlowId::Labeling)),
          Do([](App& a) { drawMainMenuScreen(a); }),
          Do([](App& a) { a.console.moveCursor(18, 18); }),
          Do([](App& a) {
            a.console.printText("[C] Continue Labeling At Number ");
            a.console.printLine(a.continueNumber);
          }),

          At("poll menu key", [](App& a) { a.menuKey = a.poll(); }),
          If([](App& a) { return menuKeyIs(a, {"C", "D", "G", "S", "E"}); }, JumpTo("draw action screen")),
          If([](App& a) { return a.menuKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          If([](App& a) { return a.menuKey == "V"; }, GoTo(FlowId::DiskView)),
          Jump("poll menu key"),

          At("draw action screen", [](App& a) { drawActionScreen(a); }),
          If([](App& a) { return a.menuKey == "D"; }, GoTo(FlowId::DriveSelection)),
          If([](App& a) { return menuKeyIs(a, {"S", "C"}); }, GoTo(FlowId::Labeling)),
          If([](App& a) { return a.menuKey == "G"; }, GoTo(FlowId::Retrieval)),
          If([](App& a) { return a.menuKey == "E"; }, GoTo(FlowId::NumberEntry)),
      },
      {FlowId::DriveSelection}};
  return flow;
}

}  // namespace vs
