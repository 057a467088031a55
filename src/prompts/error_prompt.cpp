// The error prompt handler: one line on row 13 from column 18 naming the
// failure, a wait for any key (which stays queued), then the line blanked.

#include "flow/flows.h"

namespace vs {

using namespace steps;

namespace {

struct PromptRow {
  int number;
  const char* prompt;
  int blanks;
};

// Tested in this order; the last row stands for every other number.
constexpr PromptRow kPrompts[] = {
    {57, "      Disk Drive Not Responding  Press Enter       ", 51},
    {61, "     Please Insert Program Disk And Press Enter    ", 51},
    {70, "  Request Not Permitted At This Time  Press Enter  ", 51},
    {71, "        Please Insert Disk And Press Enter         ", 54},
    {72, nullptr, 54},  // "Bad Disk In Drive " + driveLetter + " Change And Press Enter "
    {75, "        Path Or File Not Found    Press Enter         ", 54},
    {76, "             Path Not Found  Press Enter              ", 54},
    {0, " UNKNOWN ERROR OCCURANCE CHECK SYSTEM  Press Enter    ", 54},
};

const PromptRow& promptFor(std::int16_t number) {
  for (const auto& row : kPrompts)
    if (row.number == number) return row;
  return kPrompts[std::size(kPrompts) - 1];
}

}  // namespace

const Flow& errorPromptFlow() {
  static const Flow flow{
      FlowId::ErrorPrompt,
      {
          Do("take the error number", [](App& a) { a.errNumber = a.trap.errorNumber(); }),
          Do("move to the prompt line", [](App& a) { a.console.moveCursor(13, 18); }),
          Do("show the prompt for the error", [](App& a) {
            const PromptRow& row = promptFor(a.errNumber);
            if (row.prompt != nullptr) {
              a.console.printLine(row.prompt);
            } else {
              a.console.printText("Bad Disk In Drive ");
              a.console.printText(a.driveLetter);
              a.console.printLine(" Change And Press Enter ");
            }
          }),
          Do("wait for a key", [](App& a) { a.keyboard.waitForKey(); }),
          Do("move back to the prompt", [](App& a) { a.console.moveCursor(13, 18); }),
          Do("blank the prompt",
             [](App& a) { a.console.printLine(Text(static_cast<std::size_t>(promptFor(a.errNumber).blanks), ' ')); }),
          Do("resume after the failed step", [](App&) { return Next::resume(); }),
      },
      {FlowId::ErrorPrompt}};
  return flow;
}

}  // namespace vs
