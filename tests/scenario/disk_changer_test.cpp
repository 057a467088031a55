// The disk changer beneath the flows: the label command's shell puts the
// next image in after each label write, F4 and Shift+F4 change the image
// from any wait without the flows seeing them, and labeling starts on the
// first image not labeled yet.

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "scenario.h"

namespace vs::testing {
namespace {


class Changer : public ::testing::Test {
 protected:
  void SetUp() override {
    s.changer.giveStack('A', {"disk1.img", "disk2.img", "disk3.img"});
    // VOL writes a report as the interpreter would, so the view runs through.
    s.shell.effect = [this](const Text& line) {
      if (line.rfind("VOL ", 0) == 0) s.putFile("TEMPOR.FIL", "\r\n Volume in drive A has no label\r\n");
    };
  }
  std::size_t imageInA() { return s.changer.stackDrives()[0].number; }
  Scenario s;
};

TEST_F(Changer, EachLabelWriteIsFollowedByTheNextImageAndTheViewChangesNothing) {
  s.prepareNormalStart();
  std::vector<std::size_t> atEachCommand;
  s.shell.effect = [&](const Text& line) {
    atEachCommand.push_back(imageInA());
    if (line.rfind("VOL ", 0) == 0) s.putFile("TEMPOR.FIL", "\r\n Volume in drive A has no label\r\n");
  };
  s.keyboard.script({"D", "A", "S", "C", "C", "R", "V", "V"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.shell.commands, (std::vector<Text>{" LABEL.COM A:00000000001 exit", " LABEL.COM A:00000000002 exit",
                                                 "VOL A:>TEMPOR.FIL", "VOL A:>TEMPOR.FIL"}));
  // Each label went onto the image in the drive then; the views looked at
  // the third image and left it there.
  EXPECT_EQ(atEachCommand, (std::vector<std::size_t>{1, 2, 3, 3}));
  EXPECT_EQ(imageInA(), 3u);
}

TEST_F(Changer, AnInterpreterThatCannotStartTriesNoWriteAndChangesNoDisk) {
  s.prepareNormalStart();
  s.shell.effect = [](const Text&) { raiseError(err::IllegalFunctionCall); };
  s.keyboard.script({"D", "A", "S", "C", "x"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.shell.commands.size(), 1u);
  EXPECT_EQ(imageInA(), 1u);
  // The flow went on as ever: the prompt, then the next number.
  EXPECT_EQ(s.at(13, 20, 42), "Continuing Label Sequence With 00000000002");
}

TEST_F(Changer, F4AndShiftF4ActInWaitsWithoutEndingThemOrReachingTheFlows) {
  // First run: the introduction screen and the information screen each
  // wait for a key. F4 and Shift+F4 do not end either wait.
  s.keyboard.script({kF4, kF4, "x", kShiftF4, kF4, kF4, kF4, "y"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.keyboard.waits, 2);
  EXPECT_EQ(s.at(5, 36, 9), "MAIN MENU");
  // 1 -> 2 -> 3, back to 2, then 3, empty, and empty stays empty.
  EXPECT_TRUE(s.changer.stackDrives()[0].empty());
  EXPECT_EQ(s.changer.publishes, 5);
  // Neither reached a queue: the keys that ended the waits were all the
  // main menu found.
  EXPECT_TRUE(s.keyboard.queue().empty());
}

TEST_F(Changer, F4InAKeyLoopAndInThePauseActsOnTheChosenDrive) {
  s.prepareNormalStart();
  s.changer.giveStack('B', {"b1.img", "b2.img"});
  // Before a drive is chosen: drive A. The pause is not ended by F4 and
  // its ending key ("z") is discarded; then B is chosen and F4 acts on it.
  s.keyboard.script({kF4, kPause, kF4, "z", "D", "B", kF4, kF4, kShiftF4, "S", "C"});
  EXPECT_FALSE(s.run());
  const auto drives = s.changer.stackDrives();
  EXPECT_EQ(drives[0].number, 3u);
  // F4 F4 to empty, Shift+F4 back to b2, and the label write on b2 moved
  // B on to empty again.
  EXPECT_TRUE(drives[1].empty());
  EXPECT_EQ(s.shell.commands, (std::vector<Text>{" LABEL.COM B:00000000001 exit"}));
}

// F4 and Shift+F4 act in the order typed: one typed behind a C acts once
// that C's write is done, whether it was typed ahead (in the start-up
// pause) or comes behind the C in one go.
TEST_F(Changer, ChangerKeysTypedBehindACActAfterItsWrite) {
  struct Case {
    const char* what;
    std::vector<Text> typedAhead;
    std::vector<std::size_t> imageAtEachWrite;
    std::size_t imageAfter;
  };
  const Case cases[] = {
      {"F4 behind C", {"D", "A", "S", "C", kF4, "C"}, {1, 3}, 4},
      {"F4 between two Cs", {"D", "A", "S", "C", "C", kF4, kF4}, {1, 2}, 5},
      {"Shift+F4 behind C", {"D", "A", "S", "C", kShiftF4, "C"}, {1, 1}, 2},
      {"F4 before C", {"D", "A", "S", kF4, "C"}, {2}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario run;
    run.changer.giveStack('A', {"d1.img", "d2.img", "d3.img", "d4.img", "d5.img"});
    run.prepareNormalStart();
    std::vector<std::size_t> atEachWrite;
    run.shell.effect = [&](const Text&) { atEachWrite.push_back(run.changer.stackDrives()[0].number); };
    run.keyboard.typeAhead(c.typedAhead);
    EXPECT_FALSE(run.run());
    EXPECT_EQ(atEachWrite, c.imageAtEachWrite);
    const auto a = run.changer.stackDrives()[0];
    EXPECT_EQ(a.empty() ? 6u : a.number, c.imageAfter);
  }
}

// The changer keys act on the drive labeling uses, in drive selection too,
// where every poll passes through driveLetter: B once B is chosen.
TEST_F(Changer, ChangerKeysInDriveSelectionActOnTheDriveChosenBefore) {
  s.prepareNormalStart();
  s.changer.giveStack('B', {"b1.img", "b2.img", "b3.img"});
  s.keyboard.script({"D", "B", "D", kF4, "x", kF4, "R", "D", kF4, "A"});
  EXPECT_FALSE(s.run());
  const auto drives = s.changer.stackDrives();
  // Two F4s with B chosen moved B; once R chose A, F4 moved A.
  EXPECT_EQ(drives[1].number, 3u);
  EXPECT_EQ(drives[0].number, 2u);
  EXPECT_EQ(s.app().driveLetter, "A");
}

// The drive holds its first image not labeled yet when the flows start:
// G and C write the stored number onto it, and the quit dialog's save keeps
// the number alone (where the drive was is the disks' to say next time).
TEST_F(Changer, LabelingStartsOnTheFirstImageNotLabeledAndTheSaveKeepsOnlyTheNumber) {
  s.prepareNormalStart(std::string("\x0B\x00", 2) + "00000000003");
  MemoryRecordReader record;
  for (const auto& [serial, label] : std::vector<std::pair<std::uint32_t, Text>>{{1, "00000000001"}, {2, "00000000002"}}) {
    LabelWrite w;
    w.serial = serial;
    w.labelWritten = label;
    record.writes.push_back(w);
  }
  s.changer.marks = {{"disk1.img", {1, "00000000001"}}, {"disk2.img", {2, "00000000002"}}};
  s.changer.startAtFirstUnlabeled(record.read());
  std::vector<std::size_t> atEachCommand;
  s.shell.effect = [&](const Text&) { atEachCommand.push_back(imageInA()); };
  s.keyboard.script({"D", "A", "G", "C", "C", "Q", "S"});
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(s.shell.commands, (std::vector<Text>{" LABEL.COM A:00000000003 exit"}));
  EXPECT_EQ(atEachCommand, (std::vector<std::size_t>{3}));
  EXPECT_TRUE(s.changer.stackDrives()[0].empty());
  EXPECT_EQ(s.file("LASTVOL.NUM"), std::string("\x0B\x00", 2) + "00000000004");
}

}  // namespace
}  // namespace vs::testing
