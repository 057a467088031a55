// Start number entry and stored number retrieval, each leading to the
// labeling start with its number as the first label.

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/files/memory_host_files.h"
#include "scenario.h"

namespace vs::testing {
namespace {

std::string labelShown(const Scenario& s) { return s.at(13, 51, 11); }
// Builds the stored form: a two-byte length, low byte first, then the text. Eleven digits give
// 0x0B, 0x00 and 11 characters, the 13 bytes that start-up accepts as a stored number. The high
// byte is fixed at zero, so the text must stay short.
std::string record(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + std::string(1, '\0') + text;
}

TEST(NumberEntry, TypedDigitsBecomeTheFirstLabel) {
  struct Case {
    std::vector<Text> keys;
    // Padded on the left with zeros to 11 characters, and kept as text even when the number is too
    // large to count with.
    std::string startNumber;
    // Taken from the counter, so it differs from the start number in the rows that overflow.
    std::string label;
  };
  // Numbers above 32767 overflow the counter: one prompt (dismissed with
  // "k"), and the counter keeps its old value.
  const Case cases[] = {
      {{"E", "1", "2", "3", "c"}, "00000000123", "00000000123"},
      {{"E", "0", "0", "7", "C"}, "00000000007", "00000000007"},
      {{"E", "x", kEnter, kUp, " ", "4", "2", "C"}, "00000000042", "00000000042"},  // other keys ignored
      {{"E", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "C", "k"}, "12345678901", "00000000000"},
      // A twelfth digit finishes the entry; it is not kept.
      {{"E", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "2", "3", "k"}, "11111111112", "00000000000"},
  };
  for (const auto& c : cases) {
    // Each row needs a new scenario: the zeros expected after an overflow are the counter's
    // untouched first value.
    Scenario s;
    s.prepareNormalStart();
    s.keyboard.script(c.keys);
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.app().startNumber, c.startNumber);
    EXPECT_EQ(labelShown(s), c.label);
    EXPECT_EQ(s.trimmedRow(5).substr(20), "START NEW LABEL SEQUENCE AT " + c.startNumber);
  }
}

// While typing, the digits stand at the left of an 11-character field: three digits, eight blanks
// and the two brackets make 13. The zeros are added only when the entry ends.
TEST(NumberEntry, DigitsAppearInTheField) {
  Scenario s;
  s.prepareNormalStart();
  s.keyboard.script({"E", "1", "2", "3"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.at(5, 30, 22), "ENTER NEW START NUMBER");
  EXPECT_EQ(s.at(13, 18, 45), "Enter Number As Regular Numbers (123 or 5678)");
  EXPECT_EQ(s.at(15, 34, 13), ">123        <");
}

// An entry ended without digits still sets a start number, eleven zeros, so the heading shows
// zeros too. "C" at the main menu with no start number at all shows 1 there instead.
TEST(NumberEntry, ContinueWithoutDigitsPromptsThenOffersZero) {
  Scenario s;
  s.prepareNormalStart();
  int prompts = 0;
  s.keyboard.onWait = [&] { ++prompts; };
  s.keyboard.script({"E", "C", "k"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(prompts, 1);  // the splice at position 12
  EXPECT_EQ(s.trimmedRow(5).substr(20), "START NEW LABEL SEQUENCE AT 00000000000");
  EXPECT_EQ(labelShown(s), "00000000000");
}

TEST(NumberEntry, QuitKeepsTypedDigitsReturnDiscardsThem) {
  Scenario s;
  s.prepareNormalStart();
  // "q" opens the terminate dialog and "R" leaves it for the menu. The 5 survives that trip, so
  // the second entry appends 6 and gives 56.
  s.keyboard.script({"E", "5", "q", "R", "E", "6", "C"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.app().startNumber, "00000000056");

  Scenario r;
  r.prepareNormalStart();
  // Here "r" is read by the entry screen itself, which drops the 5 and leaves only the 6.
  r.keyboard.script({"E", "5", "r", "E", "6", "C"});
  EXPECT_FALSE(r.run());
  EXPECT_EQ(r.app().startNumber, "00000000006");
}

// The stored number is the next label due, as saving writes it, so 42 is offered as it stands. A
// label read from a disk is already used, and the disk view offers the one after it.
TEST(Retrieval, StoredNumberIsShownAndContinued) {
  Scenario s;
  s.prepareNormalStart(record("00000000042"));
  s.keyboard.script({"G"});
  EXPECT_FALSE(s.run());
  EXPECT_EQ(s.at(5, 21, 42), "     RETREIVE LAST NUMBER LABELED         ");
  EXPECT_EQ(s.at(13, 16, 50), "Do You Want To Continue Labeling With This Number?");
  EXPECT_EQ(s.at(15, 34, 11), "00000000042");

  s.keyboard.script({"c"});
  EXPECT_FALSE(s.runFrom({FlowId::Retrieval, "poll the retrieval key"}));
  EXPECT_EQ(s.trimmedRow(5).substr(20), "START NEW LABEL SEQUENCE AT 00000000042");
  EXPECT_EQ(labelShown(s), "00000000042");
  EXPECT_EQ(s.at(15, 34, 11), "           ");  // the number's row was blanked
}

TEST(Retrieval, DamagedOrEmptyRecords) {
  struct Case {
    std::string name;
    std::string stored;
    int prompts;
    std::string label;
  };
  // All three files are 13 bytes long, so start-up takes them as normal and the damage shows only
  // on retrieval. A length of 0 is valid and gives empty text. 0x0C is 12, one above the limit. In
  // the plain text the first two characters "00" are read as the length 0x3030, or 12336, also
  // above 11.
  const Case cases[] = {
      {"empty record", record("") + std::string(11, 'x'), 0, "00000000000"},
      {"length above 11", std::string("\x0C\x00", 2) + std::string(11, '1'), 1, "00000000000"},
      {"text with CR LF", "00000000001\r\n", 1, "00000000000"},
  };
  for (const auto& c : cases) {
    Scenario s;
    s.prepareNormalStart(c.stored);
    int prompts = 0;
    s.keyboard.onWait = [&] { ++prompts; };
    // "k" dismisses the prompt where there is one; in the empty record's row it reaches the
    // retrieval screen, which ignores it.
    s.keyboard.script({"G", "k", "C"});
    EXPECT_FALSE(s.run()) << c.name;
    EXPECT_EQ(prompts, c.prompts) << c.name;
    EXPECT_EQ(s.app().startNumber, "") << c.name;
    EXPECT_EQ(labelShown(s), c.label) << c.name;
  }
}

TEST(Retrieval, FileThatCannotBeOpenedShowsTwoPromptsAndKeepsStartNumber) {
  Scenario s;
  s.prepareNormalStart(record("00000000042"));
  std::vector<std::string> prompts;
  s.keyboard.onWait = [&] { prompts.push_back(s.at(13, 18, 54)); };
  s.keyboard.script({});
  // Start-up has to be over before the failure is armed, because it opens the stored file too and
  // would use the failure up.
  EXPECT_FALSE(s.run());
  s.app().startNumber = "00000000007";  // from an earlier labeling start
  s.memoryHost().failNext(MemoryHostFiles::Call::Open, EIO);
  // "1" and "2" dismiss the two prompts and "c" continues with the start number set above, not
  // with the stored 42.
  s.keyboard.script({"G", "1", "2", "c"});
  EXPECT_FALSE(s.runFrom({FlowId::MainMenu, "poll the menu key"}));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0], "      Disk Drive Not Responding  Press Enter          ");  // the open
  EXPECT_EQ(prompts[1], " UNKNOWN ERROR OCCURANCE CHECK SYSTEM  Press Enter    ");  // the load: 52
  EXPECT_EQ(s.at(15, 34, 11), std::string(11, ' '));  // blanked by the labeling start
  EXPECT_EQ(s.app().startNumber, "00000000007");
  EXPECT_EQ(s.at(13, 51, 11), "00000000007");
}

}  // namespace
}  // namespace vs::testing
