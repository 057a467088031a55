// The start-up check: a file of exactly one record means the stored number
// is there; anything else is (re)initialised with the first label.

#include "flow/flows.h"
#include "labeling/stored_number_file.h"

namespace vs {

using namespace steps;

const Flow& storedNumberCheckFlow() {
  static const Flow flow{
      FlowId::StartUpCheck,
      {
          Do("open the stored number file", [](App& a) { stored_number::open(a); }),
          Do("note its length",
             [](App& a) { a.storedFileLength = Int16::fit(a.files.fileLength(stored_number::kChannel)); }),
          If("close a file of one record", [](App& a) { return a.storedFileLength == 13; },
             [](App& a) { stored_number::close(a); }),
          If("take the normal path for one record", [](App& a) { return a.storedFileLength == 13; },
             GoTo(FlowId::StartUp, "read the starting second")),
          Do("choose the first label", [](App& a) { a.defaultNumber = "00000000001"; }),
          Do("make it the initial record", [](App& a) { a.initialRecord = a.defaultNumber; }),
          Do("store the initial record", [](App& a) { stored_number::store(a, a.initialRecord); }),
          Do("close the stored number file", [](App& a) { stored_number::close(a); }),
      },
      // The first-run path follows, also when the close failed.
      {FlowId::StartUp, "wait for a key on the introduction screen"}};
  return flow;
}

}  // namespace vs
