// The label sequence engine over every route to the labeling start.

#include <gtest/gtest.h>

#include "scenario.h"

namespace vs::testing {
namespace {

const std::string kHeading = "START NEW LABEL SEQUENCE AT ";

// Columns 1 to 20 of row 5 are cut off. substr throws when the trimmed row is shorter than 20
// characters, so a blank heading row ends the test with an exception instead of a mismatch.
std::string heading(const Scenario& s) { return s.trimmedRow(5).substr(20); }
// The label follows "Continuing Label Sequence With ", 31 characters from column 20, so it starts
// at column 51.
std::string labelShown(const Scenario& s) { return s.at(13, 51, 11); }
std::string labelCommand(const std::string& drive, const std::string& label) {
  return " LABEL.COM " + drive + ":" + label + " exit";
}
// The label sits at index 13 of a command: 11 characters of " LABEL.COM ", one drive letter and
// the colon. A longer drive name would shift it.
std::vector<std::string> labelsWritten(const Scenario& s) {
  std::vector<std::string> labels;
  for (const auto& c : s.shell.commands) labels.push_back(c.substr(13, 11));
  return labels;
}

class Labeling : public ::testing::Test {
 protected:
  // With a stored number in place, start-up needs no key, so the first scripted key goes to the
  // main menu.
  void SetUp() override { s.prepareNormalStart(); }
  // Sets the drive directly, which spares the script the "D" screen and keeps "C" from detouring
  // to drive selection.
  void withDrive(const std::string& d) { s.app().driveLetter = d; }
  Scenario s;
};

TEST_F(Labeling, StartFromMainMenu) {
  withDrive("A");
  s.keyboard.script({"s"});
  // A script that runs out at a waiting screen gives a false result here; runs that reach the
  // farewell are compared with 0 instead.
  EXPECT_FALSE(s.run());
  EXPECT_EQ(heading(s), kHeading + "00000000001");
  EXPECT_EQ(s.at(13, 20, 42), "Continuing Label Sequence With 00000000001");
  // The command is already built when the label is offered, before any "C" runs it. Its length is
  // 13 up to the label, 11 for the label and 5 for " exit": 29.
  EXPECT_EQ(s.app().labelCommand, labelCommand("A", "00000000001"));
  EXPECT_EQ(s.app().labelCommand.size(), 29u);
  EXPECT_EQ(s.console.state().cursorRow, 14);
  EXPECT_EQ(s.console.state().cursorColumn, 1);
  EXPECT_EQ(s.at(21, 24, 19), "[C] Continue Action");
}

// "S" offers label 1 and each of the five "C" keys, in either case, writes the offered label and
// moves on, so 6 is offered but not written.
TEST_F(Labeling, FiveDisksThenReturnAndContinue) {
  withDrive("A");
  s.keyboard.script({"S", "C", "C", "c", "C", "C"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(labelsWritten(s), (std::vector<std::string>{"00000000001", "00000000002", "00000000003",
                                                        "00000000004", "00000000005"}));
  EXPECT_EQ(s.shell.commands[4], labelCommand("A", "00000000005"));
  EXPECT_EQ(labelShown(s), "00000000006");
  EXPECT_EQ(s.display.bells, 1 + 5);  // start-up, then one per label

  s.keyboard.script({"R"});
  // runFrom goes on in the same scenario at the named step, with counter, drive and screen as the
  // last run left them.
  EXPECT_FALSE(s.runFrom({FlowId::Labeling, "poll the labeling key"}));
  EXPECT_EQ(s.at(18, 18, 43), "[C] Continue Labeling At Number 00000000006");

  // Going to the menu and back uses up no label: 6 is offered again, not 7.
  s.keyboard.script({"C"});
  EXPECT_FALSE(s.runFrom({FlowId::MainMenu}));
  EXPECT_EQ(labelShown(s), "00000000006");
  EXPECT_EQ(heading(s), kHeading + "00000000006");
}

// Heading and label have separate sources. With no start number the heading falls back to 1, while
// the label shows the counter, still 0.
TEST_F(Labeling, ContinueWithoutStartNumberOffersZero) {
  withDrive("A");
  s.keyboard.script({"C"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(heading(s), kHeading + "00000000001");
  EXPECT_EQ(labelShown(s), "00000000000");
}

// The reverse split: "S" restarts the counter at 1 but leaves the start number alone, so the
// heading still says 500.
TEST_F(Labeling, StartKeepsEarlierStartNumberInHeading) {
  s.app().startNumber = "00000000500";
  s.keyboard.script({"S"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(heading(s), kHeading + "00000000500");
  EXPECT_EQ(labelShown(s), "00000000001");
}

TEST_F(Labeling, ApplyWithoutDriveDetoursThroughDriveSelection) {
  s.keyboard.script({"S", "C"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.at(13, 20, 41), "Press Key Indicating Drive Choice [A] [B]");
  // The flag marks that drive selection was entered from labeling, so that choosing a drive leads
  // back there and not to the menu.
  EXPECT_EQ(s.app().resumeFlag, "A");
  EXPECT_TRUE(s.shell.commands.empty());

  s.keyboard.script({"c", "a"});  // "C" is no drive key; "A" chooses drive A
  EXPECT_FALSE(s.runFrom({FlowId::DriveSelection, "note a detour from the labeling loop"}));
  EXPECT_EQ(s.app().driveLetter, "A");
  EXPECT_EQ(labelShown(s), "00000000001");  // the same label offered again
  EXPECT_NE(s.at(5, 36, 9), "MAIN MENU");  // the menu was not drawn

  // The first "C" wrote nothing, so label 1 is still due and is written now, once.
  s.keyboard.script({"C"});
  EXPECT_FALSE(s.runFrom({FlowId::Labeling, "poll the labeling key"}));
  EXPECT_EQ(labelsWritten(s), std::vector<std::string>{"00000000001"});
  EXPECT_EQ(labelShown(s), "00000000002");
}

TEST_F(Labeling, DriveSelectionKeysAndQuitKeepsChosenDrive) {
  struct Case {
    std::string before;
    std::vector<Text> keys;
    std::string after;
  };
  // "R" depends on the screen that reads it. On drive selection it sets drive A, even over an
  // earlier B, as the second row shows. After "Q" it is read by the terminate dialog, which
  // returns to the menu with the drive untouched, empty or not.
  const Case cases[] = {
      {"", {"D", "b"}, "B"},
      {"B", {"D", "x", "R"}, "A"},
      {"B", {"D", "Q", "R"}, "B"},  // back from the terminate dialog
      {"", {"D", "q", "r"}, ""},
  };
  for (const auto& c : cases) {
    // A fresh scenario for each row, because drive letter, screen and keys would carry over in the
    // fixture's own.
    Scenario t;
    t.prepareNormalStart();
    t.app().driveLetter = c.before;
    t.keyboard.script(c.keys);
    EXPECT_FALSE(t.run());
    EXPECT_EQ(t.app().driveLetter, c.after) << c.before << " " << c.keys.size();
    EXPECT_EQ(t.at(5, 36, 9), "MAIN MENU");
  }
}

// The counter behaves as a signed 16-bit number. The sixth key's "C" ends the entry and the next
// writes 32767; the step to 32768 raises the prompt that "k" dismisses, and the counter goes on
// from -32768. Two more "C" keys write -32768 and -32767. The minus sign counts as one of the 11
// characters, so five zeros precede "-32768".
TEST_F(Labeling, CounterPastLargestNumber) {
  withDrive("B");
  std::vector<std::string> prompts;
  // The hook runs while a prompt waits, the moment its text is on the screen; menu and labeling
  // keys are polled and do not trigger it.
  s.keyboard.onWait = [&] { prompts.push_back(s.at(13, 18, 54)); };
  s.keyboard.script({"E", "3", "2", "7", "6", "7", "C", "C", "k", "C", "C"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(labelsWritten(s), (std::vector<std::string>{"00000032767", "00000-32768", "00000-32767"}));
  EXPECT_EQ(labelShown(s), "00000-32766");
  ASSERT_EQ(prompts.size(), 1u);  // the overflow, once
  EXPECT_EQ(prompts[0], " UNKNOWN ERROR OCCURANCE CHECK SYSTEM  Press Enter    ");
}

// 40000 is kept as start number text and shown in the heading, but does not fit the counter, which
// stays at 0 once "k" has dismissed the prompt.
TEST_F(Labeling, StartNumberAboveRangeKeepsOldCounter) {
  withDrive("A");
  s.keyboard.script({"E", "4", "0", "0", "0", "0", "C", "k"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(heading(s), kHeading + "00000040000");
  EXPECT_EQ(labelShown(s), "00000000000");
}

}  // namespace
}  // namespace vs::testing
