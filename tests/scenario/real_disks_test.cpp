// Whole flows over real disks: the listing and the label of a FAT image read
// through the bundled interpreter's VOL into "TEMPOR.FIL", and labels
// written by its LABEL.COM.

#include <gtest/gtest.h>

#include <cstdlib>

#include "fat_images.h"
#include "scenario.h"

namespace vs::testing {
namespace {

class RealDisks : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missingTool({"mkfs.fat", "mlabel", "mcopy", "fsck.fat"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
    image = makeFloppyImage(dir, "A.img");
    ::setenv("VOLSTAMP_DRIVE_A", image.c_str(), 1);
    ::setenv("VOLSTAMP_DRIVE_B", "", 1);
    ::setenv("COMSPEC", VOLSTAMP_BUILD_DIR "/libexec/volstamp/COMMAND.COM", 1);
  }
  void TearDown() override {
    ::unsetenv("VOLSTAMP_DRIVE_A");
    ::unsetenv("VOLSTAMP_DRIVE_B");
    ::unsetenv("COMSPEC");
  }
  TempDir dir;
  std::string image;
};

TEST_F(RealDisks, DiskViewListsFilesAndReadsBothReportForms) {
  putFile(image, "README");
  putFile(image, "AUTOEXEC.BAT");
  makeDirectory(image, "UTIL");
  mtoolsWriteLabel(image, "00000000041");

  for (bool serial : {true, false}) {
    // Without the extended boot signature the disk has no serial number
    // and VOL gives the 37-byte report.
    if (!serial) patchImage(image, 0x26, {0x00});
    Scenario s(Platform::RealDisks);
    s.prepareNormalStart();
    s.app().driveLetter = "A";
    s.keyboard.script({"V"});
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.trimmedRow(7), "A:\\");
    EXPECT_EQ(s.row(8).substr(0, 72), "README            AUTOEXEC.BAT      UTIL        <DIR> " + std::string(18, ' '));
    EXPECT_EQ(s.trimmedRow(9), " " + std::to_string(mdirFreeBytes(image)) + " Bytes free");
    EXPECT_EQ(s.at(18, 35, 13), ">00000000041<") << (serial ? "73-byte report" : "37-byte report");
    EXPECT_EQ(s.app().volOutput.size(), serial ? 73u : 37u);
    EXPECT_FALSE(s.file("TEMPOR.FIL").has_value());

    s.keyboard.script({"C"});
    EXPECT_FALSE(s.runFrom({FlowId::DiskView, "poll the view key"}));
    EXPECT_EQ(s.at(13, 51, 11), "00000000042");
  }
}

TEST_F(RealDisks, LabelingWritesThroughLabelCom) {
  Scenario s(Platform::RealDisks);
  s.prepareNormalStart();
  s.keyboard.script({"D", "A", "S", "C"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.at(13, 51, 11), "00000000002");
  EXPECT_EQ(mtoolsLabel(image), "00000000001");
  EXPECT_EQ(fsckStatus(image), 0);

  s.keyboard.script({"C", "Q", "S"});
  EXPECT_EQ(s.runFrom({FlowId::Labeling, "poll the labeling key"}), 0);
  EXPECT_EQ(mtoolsLabel(image), "00000000002");
  EXPECT_EQ(s.file("LASTVOL.NUM"), std::string("\x0B\x00", 2) + "00000000003");
}

TEST_F(RealDisks, InterpreterThatWritesNoReportShowsSixPrompts) {
  putFile(image, "README");
  ::setenv("COMSPEC", "/bin/true", 1);  // runs, and writes no TEMPOR.FIL
  Scenario s(Platform::RealDisks);
  s.prepareNormalStart();
  s.app().driveLetter = "A";
  std::vector<std::string> prompts;
  s.keyboard.onWait = [&] { prompts.push_back(s.at(13, 18, 54)); };
  s.keyboard.script({"V", "1", "2", "3", "4", "5", "6"});
  EXPECT_FALSE(s.run());
  // The open (53), both length tests and their reads (52), the delete (53).
  EXPECT_EQ(prompts, std::vector<std::string>(6, " UNKNOWN ERROR OCCURANCE CHECK SYSTEM  Press Enter    "));
  EXPECT_EQ(s.at(18, 35, 13), ">  NO LABEL <");
  EXPECT_EQ(s.app().startNumber, "");
}

// The drive line "A:\" is on the screen when a missing or bad disk raises
// its prompt; a drive that stands for nothing fails before the line.
TEST_F(RealDisks, DiskViewShowsTheDriveLineBeforeADiskPrompt) {
  const std::string garbage = dir.file("garbage.img");
  dir.write("garbage.img", std::string(1474560, '\xF6'));
  const struct {
    std::string drive;
    const char* prompt;
    const char* row7;
  } cases[] = {
      {dir.file("missing.img"), "        Please Insert Disk And Press Enter         ", "A:\\"},
      {garbage, "Bad Disk In Drive A Change And Press Enter ", "A:\\"},
      {"", " UNKNOWN ERROR OCCURANCE CHECK SYSTEM  Press Enter    ", ""},
  };
  ::setenv("COMSPEC", "/bin/true", 1);  // the report is not what this is about
  for (const auto& c : cases) {
    ::setenv("VOLSTAMP_DRIVE_A", c.drive.c_str(), 1);
    Scenario s(Platform::RealDisks);
    s.prepareNormalStart();
    s.app().driveLetter = "A";
    std::vector<std::string> firstPrompt;  // the prompt and row 7 under it
    s.keyboard.onWait = [&] {
      if (firstPrompt.empty()) firstPrompt = {s.trimmedRow(13).substr(17), s.trimmedRow(7)};
    };
    s.keyboard.script({"V", "1", "2", "3", "4", "5", "6", "7"});
    EXPECT_FALSE(s.run());
    std::string prompt = c.prompt;
    prompt.erase(prompt.find_last_not_of(' ') + 1);
    EXPECT_EQ(firstPrompt, (std::vector<std::string>{prompt, c.row7})) << c.drive;
  }
}

}  // namespace
}  // namespace vs::testing
