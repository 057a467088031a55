// Start number entry: up to 11 digits typed into a bracketed field become
// the start number, right-aligned into 11 characters.

#include <deque>
#include <string>

#include "flow/flows.h"
#include "platform/text_number.h"

namespace vs {

using namespace steps;

namespace {

constexpr int kPositions = 11;

// Names of the generated steps, one set per position; they live as long as
// the flow table.
std::string_view positionStepName(const char* what, int k) {
  static std::deque<std::string> names;
  names.push_back(std::string(what) + " " + std::to_string(k));
  return names.back();
}

std::vector<Step> entrySteps() {
  std::vector<std::string_view> placeDigit(kPositions + 2);
  for (int k = 1; k <= kPositions; ++k)
    placeDigit[static_cast<std::size_t>(k)] = positionStepName("place the digit at position", k);

  std::vector<Step> s = {
      // The entry screen.
      Do("move to the heading", [](App& a) { a.console.moveCursor(5, 30); }),
      Do("show the heading", [](App& a) { a.console.printLine("ENTER NEW START NUMBER"); }),
      Do("move to the instruction", [](App& a) { a.console.moveCursor(13, 18); }),
      Do("show the instruction", [](App& a) { a.console.printLine("Enter Number As Regular Numbers (123 or 5678)"); }),
      Do("move to the entry field", [](App& a) { a.console.moveCursor(15, 34); }),
      Do("draw the empty entry field", [](App& a) { a.console.printLine(">           <"); }),

      // Key loop.
      Do("poll the entry key", [](App& a) { a.entryKey = a.poll(); }),
      If("finish on C", [](App& a) { return a.entryKey == "C"; }, JumpTo("join the digits")),
      If("quit on Q", [](App& a) { return a.entryKey == "Q"; }, GoTo(FlowId::TerminateDialog)),
      If("discard on R", [](App& a) { return a.entryKey == "R"; }, JumpTo("join the digits")),
  };
  for (char d = '0'; d <= '9'; ++d)
    s.push_back(If(positionStepName("take the digit", d - '0'), [d](App& a) { return a.entryKey == Text(1, d); },
                   JumpTo(placeDigit[1])));
  s.push_back(Jump("poll again", "poll the entry key"));

  // A digit goes to the first position not yet filled; a digit typed into a
  // full field finishes the entry as "C" does.
  for (int k = 1; k <= kPositions; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Action passFilled = k < kPositions ? JumpTo(placeDigit[i + 1]) : JumpTo("join the digits");
    s.push_back(If(placeDigit[i], [i](App& a) { return a.filled[i] == 1; }, passFilled));
    s.push_back(Do(positionStepName("move to position", k), [k](App& a) { a.console.moveCursor(15, 34 + k); }));
    s.push_back(Do(positionStepName("show the digit at position", k), [](App& a) { a.console.printLine(a.entryKey); }));
    s.push_back(Do(positionStepName("mark filled position", k), [i](App& a) { a.filled[i] = 1; }));
    s.push_back(Do(positionStepName("keep the digit of position", k), [i](App& a) { a.digit[i] = a.entryKey; }));
    s.push_back(Jump(positionStepName("poll after position", k), "poll the entry key"));
  }

  // Finish: join the digits, clear the field, form the start number. The
  // runs of plain assignments share the break check of their first step.
  s.push_back(Do("join the digits", [](App& a) {
    a.enteredDigits.clear();
    for (int k = 1; k <= kPositions; ++k) a.enteredDigits += a.digit[static_cast<std::size_t>(k)];
  }));
  for (int k = 1; k <= kPositions; ++k) {
    Step clear = Do(positionStepName("clear the digit of position", k),
                    [k](App& a) { a.digit[static_cast<std::size_t>(k)] = ""; });
    s.push_back(k == 1 ? clear : unchecked(clear));
  }
  for (int k = 1; k <= kPositions; ++k) {
    Step clear = Do(positionStepName("clear filled position", k),
                    [k](App& a) { a.filled[static_cast<std::size_t>(k)] = 0; });
    s.push_back(k == 1 ? clear : unchecked(clear));
  }
  s.push_back(If("R resets the start number", [](App& a) { return a.entryKey == "R"; },
                 [](App& a) { a.startNumber = "00000000001"; }));
  s.push_back(If("R returns to the main menu", [](App& a) { return a.entryKey == "R"; }, GoTo(FlowId::MainMenu)));
  s.push_back(Do("count the digits",
                 [](App& a) { a.digitCount = Int16::fit(static_cast<long long>(a.enteredDigits.size())); }));
  s.push_back(Do("place the digits at the end", [](App& a) { a.splicePos = Int16::fit(12 - a.digitCount); }));
  s.push_back(Do("start from eleven zeros", [](App& a) { a.startNumber = "00000000000"; }));
  s.push_back(Do("splice the digits into the start number",
                 [](App& a) { spliceText(a.startNumber, a.splicePos, a.digitCount, a.enteredDigits); }));
  s.push_back(Do("note the number was entered", [](App& a) { a.enteredFlag = "1"; }));
  s.push_back(Go("start labeling", FlowId::Labeling));
  return s;
}

}  // namespace

const Flow& numberEntryFlow() {
  static const Flow flow{FlowId::NumberEntry, entrySteps(), {FlowId::Labeling}};
  return flow;
}

}  // namespace vs
