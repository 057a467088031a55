// Stored number retrieval: shows the number kept in "LASTVOL.NUM" and offers
// to continue labeling with it.

#include "flow/flows.h"
#include "labeling/stored_number_file.h"

namespace vs {

using namespace steps;

// The stored number goes into startNumber before the question is asked, so C only has to set
// retrievedFlag and leave for labeling with the value already there. R overwrites it with
// 00000000001 before going to the main menu, while Q leaves it as loaded. For C and R the
// assignment must stand before the GoTo that tests the same key, since nothing after that jump
// would run. A key that matches none of them falls through to the last jump and polls again.
const Flow& retrievalFlow() {
  // Steps are found by name: the poll step's text appears again in the closing jump and in the
  // last member, so a rename must change all three places.
  static const Flow flow{
      FlowId::Retrieval,
      {
          Do("move to the heading", [](App& a) { a.console.moveCursor(5, 21); }),
          Do("show the heading", [](App& a) { a.console.printLine("     RETREIVE LAST NUMBER LABELED         "); }),
          Do("move to the message line", [](App& a) { a.console.moveCursor(13, 21); }),
          Do("say the number is being read",
             [](App& a) { a.console.printLine("Retreiving Last Volume Number From File"); }),
          Do("open the stored number file", [](App& a) { stored_number::open(a); }),
          Do("load the stored number", [](App& a) { a.startNumber = stored_number::load(a); }),
          Do("close the stored number file", [](App& a) { stored_number::close(a); }),
          Do("move to the question", [](App& a) { a.console.moveCursor(13, 16); }),
          Do("ask whether to continue",
             [](App& a) { a.console.printLine("Do You Want To Continue Labeling With This Number?"); }),
          Do("move to the number line", [](App& a) { a.console.moveCursor(15, 34); }),
          Do("show the stored number", [](App& a) { a.console.printLine(a.startNumber); }),

          Do("poll the retrieval key", [](App& a) { a.retrieveKey = a.poll(); }),
          If("C marks the number retrieved", [](App& a) { return a.retrieveKey == "C"; },
             [](App& a) { a.retrievedFlag = "1"; }),
          If("C continues labeling", [](App& a) { return a.retrieveKey == "C"; }, GoTo(FlowId::Labeling)),
          If("R resets the start number", [](App& a) { return a.retrieveKey == "R"; },
             [](App& a) { a.startNumber = "00000000001"; }),
          If("R returns to the main menu", [](App& a) { return a.retrieveKey == "R"; }, GoTo(FlowId::MainMenu)),
          If("quit on Q", [](App& a) { return a.retrieveKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
          Jump("poll again", "poll the retrieval key"),
      },
      {FlowId::Retrieval, "poll the retrieval key"}};
  return flow;
}

}  // namespace vs
