// The disk view: the listing, the label read back through VOL into
// "TEMPOR.FIL", the drive prompt, and capture.

#include <gtest/gtest.h>

#include "scenario.h"

namespace vs::testing {
namespace {

std::string volReport(const std::string& drive, const std::string& label, bool serial) {
  std::string r = "\r\n Volume in drive " + drive + " is " + label + "\r\n";
  if (serial) r += " Volume Serial Number is 1A2B-3C4D\r\n";
  return r;
}

class DiskView : public ::testing::Test {
 protected:
  void SetUp() override {
    s.prepareNormalStart();
    // VOL writes the report that `report` holds, as the interpreter would.
    s.shell.effect = [this](const Text& line) {
      if (line.rfind("VOL ", 0) == 0 && writeReport) s.putFile("TEMPOR.FIL", report);
    };
  }
  std::vector<std::string> promptsSeen() { return prompts; }
  void countPrompts() {
    s.keyboard.onWait = [this] { prompts.push_back(s.at(13, 18, 54)); };
  }
  Scenario s;
  std::string report;
  bool writeReport = true;
  std::vector<std::string> prompts;
};

TEST_F(DiskView, ShowsLabelFromShortAndLongReports) {
  for (bool serial : {false, true}) {
    Scenario& t = s;
    report = volReport("A", "00000000001", serial);
    ASSERT_EQ(report.size(), serial ? 73u : 37u);
    t.app().driveLetter = "A";
    t.keyboard.script({"V"});
    EXPECT_FALSE(t.runFrom({FlowId::MainMenu}));
    EXPECT_EQ(t.shell.commands.back(), "VOL A:>TEMPOR.FIL");
    EXPECT_EQ(t.at(18, 35, 13), ">00000000001<");
    EXPECT_EQ(t.app().startNumber, "00000000001");
    EXPECT_FALSE(t.file("TEMPOR.FIL").has_value()) << t.row(13);
    EXPECT_EQ(t.at(5, 24, 33), "      VIEW LABELS AND FILES      ");
    EXPECT_EQ(t.row(6), std::string(80, '_'));
    EXPECT_EQ(t.row(17), std::string(80, '_'));
    EXPECT_EQ(t.console.state().windowTop, 1);
  }
}

TEST_F(DiskView, OtherReportLengthsShowNoLabel) {
  report = "\r\n Volume in drive A has no label\r\n";
  s.app().driveLetter = "A";
  s.app().startNumber = "00000000009";
  s.keyboard.script({"V"});
  EXPECT_FALSE(s.runFrom({FlowId::MainMenu}));
  EXPECT_EQ(s.at(18, 35, 13), ">  NO LABEL <");
  EXPECT_EQ(s.app().startNumber, "");
}

TEST_F(DiskView, CaptureContinuesAfterTheLabel) {
  report = volReport("A", "00000000041", true);
  s.app().driveLetter = "A";
  s.keyboard.script({"V", "c"});
  EXPECT_FALSE(s.runFrom({FlowId::MainMenu}));
  EXPECT_EQ(s.trimmedRow(5).substr(20), "START NEW LABEL SEQUENCE AT 00000000041");
  EXPECT_EQ(s.at(13, 51, 11), "00000000042");
  EXPECT_EQ(s.at(21, 24, 19), "[C] Continue Action");
}

TEST_F(DiskView, NoReportWrittenShowsSixPrompts) {
  writeReport = false;
  countPrompts();
  s.app().driveLetter = "A";
  s.keyboard.script({"V", "1", "2", "3", "4", "5", "6"});
  EXPECT_FALSE(s.runFrom({FlowId::MainMenu}));
  EXPECT_EQ(prompts.size(), 6u);
  for (const auto& p : prompts) EXPECT_EQ(p, " UNKNOWN ERROR OCCURANCE CHECK SYSTEM  Press Enter    ");
  EXPECT_EQ(s.at(18, 35, 13), ">  NO LABEL <");
  EXPECT_EQ(s.app().volOutput, "");
}

// A TEMPOR.FIL that was there before VOL ran is this disk's report only
// when VOL wrote it: one VOL could not replace (read-only) is no report.
TEST_F(DiskView, OnlyAReportThatThisVolWroteIsRead) {
  s.putFile("TEMPOR.FIL", volReport("A", "00000000077", false));
  s.setReadOnly("TEMPOR.FIL");
  writeReport = false;  // the redirection refused the read-only file
  s.app().driveLetter = "A";
  s.keyboard.script({"V", "1", "2", "3", "4", "5", "6"});
  EXPECT_FALSE(s.runFrom({FlowId::MainMenu}));
  EXPECT_EQ(s.at(18, 35, 13), ">  NO LABEL <");
  EXPECT_EQ(s.app().startNumber, "");
  EXPECT_EQ(s.file("TEMPOR.FIL"), volReport("A", "00000000077", false)) << "a file that was there stays";

}

TEST_F(DiskView, AReportWrittenOverAnOldOneInPlaceIsRead) {
  // Another interpreter's redirection may write into the file that is
  // there rather than replace it: that is still this VOL's report.
  s.putFile("TEMPOR.FIL", volReport("A", "00000000077", false));
  report = volReport("A", "00000000005", false);
  s.app().driveLetter = "A";
  s.keyboard.script({"V"});
  EXPECT_FALSE(s.runFrom({FlowId::MainMenu}));
  EXPECT_EQ(s.at(18, 35, 13), ">00000000005<");
  EXPECT_FALSE(s.file("TEMPOR.FIL").has_value());
}

TEST_F(DiskView, DrivePromptChoosesTheDrive) {
  report = volReport("B", "00000000777", false);
  s.keyboard.script({"v"});
  EXPECT_FALSE(s.runFrom({FlowId::MainMenu}));
  EXPECT_TRUE(s.shell.commands.empty());
  EXPECT_EQ(s.at(18, 13, 52), "Please Enter Letter Indicating Drive To View [A] [B]");
  EXPECT_EQ(s.at(18, 1, 12), std::string(12, ' '));

  s.keyboard.script({"c", "s", "b"});  // "C" and "S" are no keys of the drive prompt
  EXPECT_FALSE(s.runFrom({FlowId::DiskView, "poll the drive key"}));
  EXPECT_EQ(s.app().driveLetter, "B");
  EXPECT_EQ(s.shell.commands.back(), "VOL B:>TEMPOR.FIL");
  EXPECT_EQ(s.at(18, 35, 13), ">00000000777<");

  s.keyboard.script({"S", "R"});
  EXPECT_FALSE(s.runFrom({FlowId::DiskView, "poll the view key"}));
  EXPECT_EQ(s.at(5, 36, 9), "MAIN MENU");
}

}  // namespace
}  // namespace vs::testing
