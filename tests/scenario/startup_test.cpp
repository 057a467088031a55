// Start-up: the stored number check decides between the three-second pause
// and the first-run screens; both end with one beep and the main menu.

#include <gtest/gtest.h>

#include "scenario.h"

namespace vs::testing {
namespace {

const std::string kFirstRecord = std::string("\x0B\x00", 2) + "00000000001";

bool showsMainMenu(const Scenario& s) { return s.at(5, 36, 9) == "MAIN MENU"; }
bool showsInfoScreen(const Scenario& s) { return s.at(5, 10, 20) == "This application wil"; }

TEST(StartUp, AbsentFileIsCreatedAndFirstRunScreensWaitForKeys) {
  Scenario s;
  s.keyboard.script({"x", "y"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.file("LASTVOL.NUM"), kFirstRecord);
  EXPECT_EQ(s.keyboard.waits, 2);
  EXPECT_EQ(s.display.bells, 1);
  EXPECT_TRUE(showsMainMenu(s));
  EXPECT_EQ(s.clock.readings, 0);  // no pause on the first run
}

TEST(StartUp, FirstRunShowsIntroductionThenInformation) {
  Scenario s;
  s.keyboard.script({"x"});  // only the first wait gets its key
  EXPECT_FALSE(s.run());
  EXPECT_TRUE(showsInfoScreen(s));
  EXPECT_EQ(s.display.bells, 0);

  Scenario intro;
  EXPECT_FALSE(intro.run());
  EXPECT_EQ(intro.at(5, 25, 33), "STEPWISE FLOPPY VOLUME NAME STAMP");
  EXPECT_EQ(intro.at(3, 34, 15), "Tidy Desk Tools");
}

TEST(StartUp, StoredFileLengthDecidesThePath) {
  struct Case {
    std::string name;
    std::string before;
    std::string after;
    bool firstRun;
  };
  const std::string thirteen = std::string("\x05\x00", 2) + "HELLO" + "zzzzzz";
  const std::string twenty = std::string(20, '#');
  const Case cases[] = {
      {"13 bytes, whatever they hold", thirteen, thirteen, false},
      {"20 bytes keep bytes 13 to 19", twenty, kFirstRecord + std::string(7, '#'), true},
      {"empty", "", kFirstRecord, true},
      {"shorter", "abc", kFirstRecord, true},
  };
  for (const auto& c : cases) {
    Scenario s;
    s.putFile("LASTVOL.NUM", c.before);
    s.keyboard.script({"x", "y"});
    EXPECT_FALSE(s.run()) << c.name;
    EXPECT_EQ(s.file("LASTVOL.NUM"), c.after) << c.name;
    EXPECT_EQ(s.keyboard.waits, c.firstRun ? 2 : 0) << c.name;
    EXPECT_EQ(s.display.bells, 1) << c.name;
    EXPECT_TRUE(showsMainMenu(s)) << c.name;
  }
}

TEST(StartUp, HugeFileShowsOverflowPromptThenFirstRunPath) {
  Scenario s;
  std::string huge(40000, 'h');
  s.putFile("LASTVOL.NUM", huge);
  s.keyboard.script({"1", "2", "3"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.keyboard.waits, 3);  // the prompt for 6, then both first-run waits
  huge.replace(0, 13, kFirstRecord);
  EXPECT_EQ(s.file("LASTVOL.NUM"), huge);
  EXPECT_EQ(s.app().storedFileLength, 0);
  EXPECT_TRUE(showsMainMenu(s));
}

TEST(StartUp, PauseEndsThreeSecondsLaterModuloSixty) {
  struct Case {
    int startSecond;
    std::string endsAt;
  };
  for (const Case& c : {Case{57, "00"}, Case{58, "01"}, Case{59, "02"}, Case{0, "03"}, Case{30, "33"}}) {
    Scenario s;
    s.putFile("LASTVOL.NUM", kFirstRecord);
    s.clock.set(9, 59, c.startSecond, 0);
    s.clock.step = 10;
    EXPECT_FALSE(s.run());
    // A reading every tenth of a second: the seconds read as the target
    // from half a second before it, 2.5 s after the start.
    EXPECT_EQ(s.clock.readings, 26) << c.startSecond;
    EXPECT_EQ(s.app().nowSecText, c.endsAt) << c.startSecond;
    EXPECT_EQ(s.display.bells, 1);
    EXPECT_EQ(s.keyboard.waits, 0);
  }
}

TEST(StartUp, KeysTypedDuringPauseOrWaitsReachMainMenuInOrder) {
  // Typed during the pause: the main menu reads "Q" first and opens the
  // terminate dialog, which then reads "R".
  Scenario pause;
  pause.putFile("LASTVOL.NUM", kFirstRecord);
  pause.clock.onReading = [&](int reading) {
    if (reading == 2) pause.keyboard.typeAhead({"q", "r"});
  };
  EXPECT_FALSE(pause.run());
  EXPECT_TRUE(showsMainMenu(pause));  // back from the terminate dialog with "R"
  EXPECT_EQ(pause.app().quitKey, "R");

  // The keys that ended the two first-run waits stay queued for the menu.
  Scenario first;
  first.keyboard.script({"Q", "S"});
  EXPECT_EQ(first.run(), 0);
  EXPECT_EQ(first.app().quitKey, "S");  // "Q" opened the dialog, "S" chose save
  EXPECT_EQ(first.at(1, 6, 31), "Northfield Office Systems Group");
}

}  // namespace
}  // namespace vs::testing
