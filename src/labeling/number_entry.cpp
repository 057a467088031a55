// Start number entry: up to 11 digits typed into a bracketed field become
// the start number, right-aligned into 11 characters.

#include <string>

#include "flow/flows.h"
#include "labeling/text_number.h"

namespace vs {

using namespace steps;

namespace {

constexpr int kPositions = 11;

// The labels of the steps that place a digit at position k.
std::string_view placeDigitLabel(int k) {
  static const std::array<std::string, kPositions + 2> labels = [] {
    std::array<std::string, kPositions + 2> l;
    for (int i = 1; i <= kPositions; ++i) l[static_cast<std::size_t>(i)] = "place digit " + std::to_string(i);
    return l;
  }();
  return labels[static_cast<std::size_t>(k)];
}

std::vector<Step> entrySteps() {
  std::vector<Step> s = {
      // The entry screen.
      Do([](App& a) { a.console.moveCursor(5, 30); }),
      Do([](App& a) { a.console.printLine("ENTER NEW START NUMBER"); }),
      Do([](App& a) { a.console.moveCursor(13, 18); }),
      Do([](App& a) { a.console.printLine("Enter Number As Regular Numbers (123 or 5678)"); }),
      Do([](App& a) { a.console.moveCursor(15, 34); }),
      Do([](App& a) { a.console.printLine(">           <"); }),

      // Key loop.
      At("poll entry key", [](App& a) { a.entryKey = a.poll(); }),
      If([](App& a) { return a.entryKey == "C"; }, JumpTo("finish entry")),
      If([](App& a) { return a.entryKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
      If([](App& a) { return a.entryKey == "R"; }, JumpTo("finish entry")),
  };
  for (char d = '0'; d <= '9'; ++d)
    s.push_back(If([d](App& a) { return a.entryKey == Text(1, d); }, JumpTo(placeDigitLabel(1))));
  s.push_back(Jump("poll entry key"));

  // A digit goes to the first position not yet filled; a digit typed into a
  // full field finishes the entry as "C" does.
  for (int k = 1; k <= kPositions; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Action skipFilled = k < kPositions ? JumpTo(placeDigitLabel(k + 1)) : JumpTo("finish entry");
    s.push_back(labelled(placeDigitLabel(k), If([i](App& a) { return a.filled[i] == 1; }, skipFilled)));
    s.push_back(Do([k](App& a) { a.console.moveCursor(15, 34 + k); }));
    s.push_back(Do([](App& a) { a.console.printLine(a.entryKey); }));
    s.push_back(Do([i](App& a) { a.filled[i] = 1; }));
    s.push_back(Do([i](App& a) { a.digit[i] = a.entryKey; }));
    s.push_back(Jump("poll entry key"));
  }

  // Finish: join the digits, clear the field, form the start number. The
  // runs of plain assignments share the break check of their first step.
  s.push_back(At("finish entry", [](App& a) {
    a.enteredDigits.clear();
    for (int k = 1; k <= kPositions; ++k) a.enteredDigits += a.digit[static_cast<std::size_t>(k)];
  }));
  for (int k = 1; k <= kPositions; ++k) {
    Step clear = Do([k](App& a) { a.digit[static_cast<std::size_t>(k)] = ""; });
    s.push_back(k == 1 ? clear : unchecked(clear));
  }
  for (int k = 1; k <= kPositions; ++k) {
    Step clear = Do([k](App& a) { a.filled[static_cast<std::size_t>(k)] = 0; });
    s.push_back(k == 1 ? clear : unchecked(clear));
  }
  s.push_back(If([](App& a) { return a.entryKey == "R"; }, [](App& a) { a.startNumber = "00000000001"; }));
  s.push_back(If([](App& a) { return a.entryKey == "R"; }, GoTo(FlowId::MainMenu)));
  s.push_back(Do([](App& a) { a.digitCount = Int16::fit(static_cast<long long>(a.enteredDigits.size())); }));
  s.push_back(Do([](App& a) { a.splicePos = Int16::fit(12 - a.digitCount); }));
  s.push_back(Do([](App& a) { a.startNumber = "00000000000"; }));
  s.push_back(Do([](App& a) { spliceText(a.startNumber, a.splicePos, a.digitCount, a.enteredDigits); }));
  s.push_back(Do([](App& a) { a.enteredFlag = "1"; }));
  s.push_back(Go(FlowId::Labeling));
  return s;
}

}  // namespace

const Flow& numberEntryFlow() {
  static const Flow flow{FlowId::NumberEntry, entrySteps(), {FlowId::Labeling}};
  return flow;
}

}  // namespace vs
