// A command's question never breaks the screen: LABEL.COM's keeps to the
// rows the label step blanks (14 to 19, columns 1 to 61), VOL's to rows 17
// and 18 of the disk view; a Retry that fails again asks in the same rows;
// the title and every key line stay, however many Retries, with a long
// path whose image name the question still names whole.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "fat_images.h"
#include "scenario.h"

namespace vs::testing {
namespace {

using Screen = std::array<std::string, 26>;  // rows 1..25; [0] unused

class CommandRows : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missingTool({"mkfs.fat"});
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
    folder = dir.path() + "/home/alexandria.librarian/archive/floppies/collection-1987/box-0042";
    std::filesystem::create_directories(folder);
    ::setenv("VOLSTAMP_DRIVE_B", "", 1);
    ::setenv("COMSPEC", VOLSTAMP_BUILD_DIR "/libexec/volstamp/COMMAND.COM", 1);
  }
  void TearDown() override {
    ::unsetenv("VOLSTAMP_DRIVE_A");
    ::unsetenv("VOLSTAMP_DRIVE_B");
    ::unsetenv("COMSPEC");
  }
  // Runs `keys` with the drive given; the command's keys are `retries` Rs
  // then F. The screen as the first command left it.
  Screen screenAfter(const std::string& drive, const std::vector<Text>& keys, int retries) {
    ::setenv("VOLSTAMP_DRIVE_A", drive.c_str(), 1);
    Scenario s(Platform::RealDisks);
    s.prepareNormalStart();
    std::vector<Text> answers(static_cast<std::size_t>(retries), "R");
    answers.push_back("F");
    bool answered = false;
    s.keyboard.onChildStart = [&] {
      if (!answered) s.keyboard.typeAhead(answers);
      answered = true;
    };
    Screen shown;
    bool taken = false;
    s.afterCommand = [&](const Text&) {
      if (taken) return;
      taken = true;
      for (int r = 1; r <= 25; ++r) shown[static_cast<std::size_t>(r)] = s.row(r);
    };
    s.keyboard.script(keys);
    s.run();
    EXPECT_TRUE(taken);
    return shown;
  }
  static std::string at(const Screen& screen, int row, int column, std::size_t length) {
    return screen[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(column - 1), length);
  }
  static int questions(const Screen& screen) {
    int n = 0;
    for (int r = 1; r <= 25; ++r) n += screen[static_cast<std::size_t>(r)].find("Abort, Retry, Fail?") != std::string::npos;
    return n;
  }
  TempDir dir;
  std::string folder;
};

const std::string kBlank(80, ' ');

TEST_F(CommandRows, LabelComKeepsToTheLabelRowsAfterEveryRetry) {
  const std::string image = makeFloppyImage(dir, "disk-0042.img");
  const std::string deep = folder + "/disk-with-a-long-name-0042.img";
  std::filesystem::rename(image, deep);
  ::chmod(deep.c_str(), 0444);  // no write bits: LABEL.COM asks
  Screen first;
  for (int retries : {1, 3, 6}) {
    SCOPED_TRACE(std::to_string(retries) + " Retries");
    const Screen screen = screenAfter(deep, {"D", "A", "S", "C"}, retries);
    EXPECT_EQ(at(screen, 3, 24, 33), "STEPWISE FLOPPY VOLUME NAME STAMP");
    EXPECT_EQ(at(screen, 5, 21, 39), "START NEW LABEL SEQUENCE AT 00000000001");
    EXPECT_EQ(at(screen, 13, 20, 42), "Continuing Label Sequence With 00000000001");
    EXPECT_EQ(at(screen, 21, 24, 19), "[C] Continue Action");
    EXPECT_EQ(at(screen, 22, 24, 23), "[R] Return To Main Menu");
    EXPECT_EQ(at(screen, 23, 24, 32), "[Q] Quit To DOS Operating System");
    for (int r : {20, 24, 25}) EXPECT_EQ(screen[static_cast<std::size_t>(r)], kBlank) << "row " << r;
    std::string said;
    for (int r = 14; r <= 19; ++r) {
      EXPECT_EQ(at(screen, r, 62, 19), std::string(19, ' ')) << "row " << r << " beyond column 61";
      std::string row = screen[static_cast<std::size_t>(r)].substr(0, 61);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      said += row + "\n";
    }
    EXPECT_EQ(questions(screen), 1) << said;
    EXPECT_NE(said.find("/disk-with-a-long-name-0042.img has no write bits"), std::string::npos) << said;
    EXPECT_NE(said.find("(chmod u+w)"), std::string::npos) << said;
    EXPECT_NE(said.find("Write protect error writing drive A\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Abort, Retry, Fail?F"), std::string::npos) << said;
    // The same rows as after one Retry.
    if (retries == 1) first = screen;
    for (int r = 14; r <= 19; ++r) EXPECT_EQ(screen[static_cast<std::size_t>(r)], first[static_cast<std::size_t>(r)]);
  }
}

TEST_F(CommandRows, VolKeepsToRows17And18AfterEveryRetry) {
  const std::string deep = folder + "/missing-disk-with-a-long-name-0042.img";
  Screen first;
  for (int retries : {1, 3, 6}) {
    SCOPED_TRACE(std::to_string(retries) + " Retries");
    // The listing fails first (its prompt takes "x"); VOL then asks.
    const Screen screen = screenAfter(deep, {"D", "A", "V", "x"}, retries);
    EXPECT_EQ(at(screen, 3, 24, 33), "STEPWISE FLOPPY VOLUME NAME STAMP");
    EXPECT_EQ(at(screen, 5, 24, 33), "      VIEW LABELS AND FILES      ");
    EXPECT_EQ(screen[6], std::string(80, '_'));
    EXPECT_EQ(at(screen, 19, 24, 24), "[S] Select Another Drive");
    EXPECT_EQ(at(screen, 20, 24, 21), "[V] View Another Disk");
    EXPECT_EQ(at(screen, 21, 24, 24), "[C] Capture Label Number");
    EXPECT_EQ(at(screen, 22, 24, 23), "[R] Return To Main Menu");
    EXPECT_EQ(at(screen, 23, 24, 32), "[Q] Quit To DOS Operating System");
    for (int r : {24, 25}) EXPECT_EQ(screen[static_cast<std::size_t>(r)], kBlank) << "row " << r;
    EXPECT_EQ(at(screen, 7, 1, 4), "A:\\ ");
    // The cause in DOS's message row, the image's name whole; the question
    // under it.
    EXPECT_NE(screen[17].find("missing-disk-with-a-long-name-0042.img, which does not exist"), std::string::npos)
        << screen[17];
    EXPECT_EQ(screen[17].rfind("VOLSTAMP_DRIVE_A ", 0), 0u) << screen[17];
    EXPECT_EQ(at(screen, 18, 1, 21), "Abort, Retry, Fail?F ");
    // The brackets drawn before VOL ran stay, for the label to come.
    EXPECT_EQ(at(screen, 18, 35, 1), ">");
    EXPECT_EQ(at(screen, 18, 47, 1), "<");
    EXPECT_EQ(questions(screen), 1);
    if (retries == 1) first = screen;
    for (int r = 17; r <= 18; ++r) EXPECT_EQ(screen[static_cast<std::size_t>(r)], first[static_cast<std::size_t>(r)]);
  }
}

}  // namespace
}  // namespace vs::testing
