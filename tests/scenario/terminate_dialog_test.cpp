// The terminate dialog: "S" stores the next label, "Q" leaves the stored
// number alone, "R" goes back to the main menu.

#include <gtest/gtest.h>

#include "scenario.h"

namespace vs::testing {
namespace {

// The explicit length 2 keeps the zero byte, at which a plain literal would end.
const std::string kStored42 = std::string("\x0B\x00", 2) + "00000000042";
// The five leading blanks belong to the comparison, since trimmedRow strips only the right end.
const std::string kFarewell =
    "     Northfield Office Systems Group    Tidy Desk Tools    (555) 010-4477";

TEST(TerminateDialog, SaveAfterLabelingStoresTheNextLabel) {
  Scenario s;
  s.prepareNormalStart(kStored42);
  s.app().driveLetter = "A";
  // "S" labels from 00000000001; two disks; then quit and save.
  s.keyboard.script({"S", "C", "C", "Q", "S"});
  EXPECT_EQ(s.run(), 0);
  // Labels 1 and 2 are written and 3 is on offer, so 3 replaces the 42 that this sequence never
  // used.
  EXPECT_EQ(s.file("LASTVOL.NUM"), std::string("\x0B\x00", 2) + "00000000003");
  EXPECT_EQ(s.trimmedRow(1), kFarewell);
  EXPECT_EQ(kFarewell.size(), 73u);
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(s.trimmedRow(r), "") << r;
}

// "S" sets the counter to 1, so there is a number that could be saved. The first "q" opens the
// dialog and the second ends the program without storing it.
TEST(TerminateDialog, QuitLeavesFileAlone) {
  Scenario s;
  s.prepareNormalStart(kStored42);
  s.keyboard.script({"S", "q", "q"});
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.file("LASTVOL.NUM"), kStored42);
  EXPECT_EQ(s.trimmedRow(1), kFarewell);
}

// With no label offered yet the counter holds no number worth keeping; saving must not replace 42
// with zeros.
TEST(TerminateDialog, SaveBeforeAnyLabelingKeepsStoredNumber) {
  Scenario s;
  s.prepareNormalStart(kStored42);
  s.keyboard.script({"Q", "S"});
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.file("LASTVOL.NUM"), kStored42);
}

TEST(TerminateDialog, ReturnGoesBackWithEverythingKept) {
  Scenario s;
  s.prepareNormalStart(kStored42);
  // "x" and the arrow key leave the dialog waiting; "r" is noted in upper case.
  s.keyboard.script({"Q", "x", kUp, "r"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.at(5, 36, 9), "MAIN MENU");
  EXPECT_EQ(s.app().quitKey, "R");
  EXPECT_EQ(s.file("LASTVOL.NUM"), kStored42);
}

TEST(TerminateDialog, ReadOnlyStoredFileShowsPromptAndStillEnds) {
  Scenario s;
  s.prepareNormalStart(kStored42);
  // Comes after prepareNormalStart, which has to write the file first.
  s.setReadOnly("LASTVOL.NUM");
  s.app().driveLetter = "A";
  std::vector<std::string> prompts;
  s.keyboard.onWait = [&] { prompts.push_back(s.at(13, 18, 54)); };
  // The first "S" starts a sequence so that saving really tries to write; "k" dismisses the prompt
  // that follows.
  s.keyboard.script({"S", "Q", "S", "k"});
  EXPECT_EQ(s.run(), 0);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0], "        Path Or File Not Found    Press Enter         ");
  EXPECT_EQ(s.file("LASTVOL.NUM"), kStored42);
  EXPECT_EQ(s.trimmedRow(1), kFarewell);
}

}  // namespace
}  // namespace vs::testing
