// The shell that changes disks after a label write: which command lines are
// label writes, and that a write tried moves the stack on while a command
// that never ran does not.

#include "platform/commands/disk_changing_shell.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace vs {
namespace {

TEST(LabelCommandDrive, TheLabelingStepsCommandLineAndNothingElse) {
  const struct {
    const char* line;
    std::optional<char> drive;
  } cases[] = {
      {" LABEL.COM A:00000000001 exit", 'A'},
      {" LABEL.COM B:00000-32768 exit", 'B'},
      {"label.com b:X", 'B'},
      {" LABEL.COM A: exit", 'A'},
      {"VOL A:>TEMPOR.FIL", std::nullopt},
      {" LABEL.COM", std::nullopt},
      {" LABEL.COMX A:00000000001 exit", std::nullopt},
      {" XLABEL.COM A:00000000001 exit", std::nullopt},
      {" LABEL.COM 00000000001 exit", std::nullopt},
      {" LABEL.COM :A exit", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(labelCommandDrive(c.line), c.drive) << c.line;
}

struct ScriptedShell : CommandShell {
  void runCommand(const Text& line) override {
    ran.push_back(line);
    if (failWith != 0) raiseError(failWith);
  }
  std::vector<Text> ran;
  int failWith = 0;
};

TEST(DiskChangingShell, NextImageAfterEachLabelWriteTriedOnAStackDrive) {
  MemoryDiskChanger changer;
  changer.giveStack('A', {"d1.img", "d2.img", "d3.img"});
  ScriptedShell inner;
  DiskChangingShell shell(inner, changer);
  const auto number = [&] { return changer.stackDrives()[0].number; };

  shell.runCommand(" LABEL.COM A:00000000001 exit");
  EXPECT_EQ(number(), 2u);
  shell.runCommand("VOL A:>TEMPOR.FIL");
  shell.runCommand(" LABEL.COM B:00000000002 exit");  // B holds no stack
  EXPECT_EQ(number(), 2u);
  // The interpreter could not be started: nothing was tried.
  for (int error : {err::IllegalFunctionCall, err::OutOfMemory}) {
    inner.failWith = error;
    EXPECT_THROW(shell.runCommand(" LABEL.COM A:00000000002 exit"), Failure);
    EXPECT_EQ(number(), 2u);
  }
  inner.failWith = 0;
  shell.runCommand(" LABEL.COM A:00000000002 exit");
  shell.runCommand(" LABEL.COM A:00000000003 exit");
  EXPECT_TRUE(changer.stackDrives()[0].empty());
  EXPECT_EQ(inner.ran.size(), 7u);
}

}  // namespace
}  // namespace vs
