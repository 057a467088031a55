// Stored number retrieval: shows the number kept in "LASTVOL.NUM" and offers
// to continue labeling with it.

#include "flow/flows.h"
#include "labeling/stored_number_file.h"

namespace vs {

using namespace steps;

const Flow& retrievalFlow() {
  static const Flow flow{
      FlowId::Retrieval,
      {
          Do([](App& a) { a.console.moveCursor(5, 21); }),
          Do([](App& a) { a.console.printLine("     RETREIVE LAST NUMBER LABELED         "); }),
          Do([](App& a) { a.console.moveCursor(13, 21); }),
          Do([](App& a) { a.console.printLine("Retreiving Last Volume Number From File"); }),
          Do([](App& a) { stored_number::open(a); }),
          Do([](App& a) { a.startNumber = stored_number::load(a); }),
          Do([](App& a) { stored_number::close(a); }),
          Do([](App& a) { a.console.moveCursor(13, 16); }),
          Do([](App& a) { a.console.printLine("Do You Want To Continue Labeling With This Number?"); }),
          Do([](App& a) { a.console.moveCursor(15, 34); }),
          Do([](App& a) { a.console.printLine(a.startNumber); }),

          At("poll retrieve key", [](App& a) { a.retrieveKey = a.poll(); }),
          If([](App& a) { return a.retrieveKey == "C"; }, [](App& a) { a.retrievedFlag = "1"; }),
          If([](App& a) { return a.retrieveKey == "C"; }, GoTo(FlowId::Labeling)),
          If([](App& a) { return a.retrieveKey == "R"; }, [](App& a) { a.startNumber = "00000000001"; }),
          If([](App& a) { return a.retrieveKey == "R"; }, GoTo(FlowId::MainMenu)),
          If([](App& a) { return a.retrieveKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          Jump("poll retrieve key"),
      },
      {FlowId::Retrieval, "poll retrieve key"}};
  return flow;
}

}  // namespace vs
