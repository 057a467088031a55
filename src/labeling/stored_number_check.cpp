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
          Do([](App& a) { stored_number::open(a); }),
          Do([](App& a) { a.storedFileLength = Int16::fit(a.files.fileLength(stored_number::kChannel)); }),
          If([](App& a) { return a.storedFileLength == 13; }, [](App& a) { stored_number::close(a); }),
          If([](App& a) { return a.storedFileLength == 13; }, GoTo(FlowId::StartUp, "start pause")),
          Do([](App& a) { a.defaultNumber = "00000000001"; }),
          Do([](App& a) { a.initialRecord = a.defaultNumber; }),
          Do([](App& a) { stored_number::store(a, a.initialRecord); }),
          Do([](App& a) { stored_number::close(a); }),
      },
      // The first-run path follows, also when the close failed.
      {FlowId::StartUp, "wait on introduction"}};
  return flow;
}

}  // namespace vs
