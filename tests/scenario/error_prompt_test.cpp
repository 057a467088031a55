// The error prompt: one line on row 13 from column 18 chosen by the error
// number, a wait for a key that stays queued, then the line blanked.

#include <gtest/gtest.h>

#include "scenario.h"

namespace vs::testing {
namespace {

using namespace steps;

struct Shown {
  std::string prompt;     // row 13 from column 18 while the prompt waits
  std::string afterward;  // row 13 afterwards
  std::string nextKey;    // what the resumed flow's first poll got
};

// Raises the given error number in a one-flow program and samples the prompt row while the prompt
// waits and again after the run. Row 13 is first filled with 80 X, so a column that neither the
// prompt nor the blanking touches still reads X. The flow captures the local shown by reference,
// so the copy in keep must not run again after this returns.
Shown failWith(int number, const std::string& drive) {
  static std::vector<Flow> keep;
  Scenario s;
  s.app().driveLetter = drive;
  Shown shown;
  keep.push_back(Flow{FlowId::MainMenu,
                      {
                          Do("fill the prompt row", [](App& a) { a.writeAt(13, 1, Text(80, 'X')); }),
                          Do("fail", [number](App&) { raiseError(number); }),
                          Do("poll after the prompt", [&shown](App& a) { shown.nextKey = a.poll(); }),
                          Do("end the program", [](App& a) { a.trap.endProgram(); }),
                      },
                      {FlowId::MainMenu}});
  s.runner.add(keep.back());
  // Copied during the wait because the row is blanked again before the flow resumes. Index 17 is
  // column 18, which leaves 63 characters.
  s.keyboard.onWait = [&] { shown.prompt = s.row(13).substr(17); };
  s.keyboard.script({"r"});
  EXPECT_EQ(s.runFrom({FlowId::MainMenu}), 0);
  shown.afterward = s.row(13);
  return shown;
}

// Pads a prompt with the X fill up to column 80. A 43-character prompt gets 20; one longer than 63
// would make the unsigned subtraction wrap.
std::string withX(const std::string& prompt) { return prompt + std::string(63 - prompt.size(), 'X'); }
std::string blankedFor(std::size_t blanks) {
  return std::string(17, 'X') + std::string(blanks, ' ') + std::string(63 - blanks, 'X');
}

TEST(ErrorPrompt, EachNumberShowsItsRowAndBlanksIt) {
  struct Case {
    int number;
    std::string prompt;
    std::size_t blanks;
  };
  const std::string unknown = " UNKNOWN ERROR OCCURANCE CHECK SYSTEM  Press Enter    ";
  // The blanked width can exceed the text: the prompt for 71 has 51 characters but 54 are cleared,
  // so columns 69 to 71 lose their X too.
  const Case cases[] = {
      {57, "      Disk Drive Not Responding  Press Enter       ", 51},
      {61, "     Please Insert Program Disk And Press Enter    ", 51},
      {70, "  Request Not Permitted At This Time  Press Enter  ", 51},
      {71, "        Please Insert Disk And Press Enter         ", 54},
      {75, "        Path Or File Not Found    Press Enter         ", 54},
      {76, "             Path Not Found  Press Enter              ", 54},
      {52, unknown, 54},
      {6, unknown, 54},
      {5, unknown, 54},
  };
  for (const auto& c : cases) {
    const Shown shown = failWith(c.number, "A");
    EXPECT_EQ(shown.prompt, withX(c.prompt)) << c.number;
    EXPECT_EQ(shown.afterward, blankedFor(c.blanks)) << c.number;
    EXPECT_EQ(shown.nextKey, "R") << c.number;  // the key that ended the wait
  }
}

TEST(ErrorPrompt, BadDiskNamesTheDrive) {
  const Shown a = failWith(72, "A");
  EXPECT_EQ(a.prompt, withX("Bad Disk In Drive A Change And Press Enter "));  // columns 18..60
  EXPECT_EQ(a.afterward, blankedFor(54));
  // With no drive chosen the letter is empty, so two spaces meet and the 42-character text is
  // followed by 21 X.
  const Shown none = failWith(72, "");
  EXPECT_EQ(none.prompt, withX("Bad Disk In Drive  Change And Press Enter "));
}

}  // namespace
}  // namespace vs::testing
