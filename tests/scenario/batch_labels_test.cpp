// The labels a batch writes are the ones the screens write after G and
// then C, disk after disk, for every stored number: the 16-bit wrap at
// 32767 and the stored texts that give no counter included.

#include <gtest/gtest.h>

#include "platform/label_sequence.h"
#include "scenario.h"

namespace vs::testing {
namespace {

std::string record(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + std::string(1, '\0') + text +
         std::string(11 - text.size(), '\0');
}

// What the screens write: G, C, then C for each disk. A "k" before every
// key answers any error prompt on the way (the counter's overflow, a
// stored text that gives no counter); where there is none, it is ignored.
std::vector<std::string> screensWrite(const std::string& storedBytes, int disks) {
  Scenario s;
  s.prepareNormalStart(storedBytes);
  s.app().driveLetter = "A";
  std::vector<Text> keys = {"G", "k", "C"};
  for (int i = 0; i < disks; ++i) keys.insert(keys.end(), {"k", "C"});
  s.keyboard.script(keys);
  EXPECT_FALSE(s.run());
  std::vector<std::string> labels;
  for (const auto& c : s.shell.commands) labels.push_back(c.substr(13, 11));
  return labels;
}

TEST(BatchLabels, AreTheScreensLabelsAfterGThenC) {
  const struct {
    std::string stored;  // LASTVOL.NUM's bytes
    std::string loaded;  // the text a batch loads from them ("" when the load fails)
    std::vector<std::string> first;
  } cases[] = {
      {record("00000000042"), "00000000042", {"00000000042", "00000000043", "00000000044"}},
      {record("00000000001"), "00000000001", {"00000000001", "00000000002", "00000000003"}},
      {record(""), "", {"00000000000", "00000000001", "00000000002"}},
      {record("ABC"), "ABC", {"00000000000", "00000000001", "00000000002"}},
      {record("00000032766"), "00000032766", {"00000032766", "00000032767", "00000-32768", "00000-32767"}},
      {record("00000032767"), "00000032767", {"00000032767", "00000-32768", "00000-32767"}},
      {record("00000099999"), "00000099999", {"00000000000", "00000000001", "00000000002"}},
      {record("00000-32768"), "00000-32768", {"00000000000", "00000000001"}},
      {record("&HFFFF"), "&HFFFF", {"000000000-1", "000000000-0", "000000000-1"}},
      {record("1E3"), "1E3", {"00000001000", "00000001001"}},
      {std::string("\x0C\x00", 2) + std::string(11, '1'), "", {"00000000000", "00000000001"}},
  };
  for (const auto& c : cases) {
    const int disks = 5;
    const std::vector<std::string> screens = screensWrite(c.stored, disks);
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(disks)) << c.loaded;
    LabelSequence batch(c.loaded);
    std::vector<std::string> batchLabels;
    for (int i = 0; i < disks; ++i) batchLabels.push_back(batch.next());
    EXPECT_EQ(batchLabels, screens) << c.loaded;
    EXPECT_EQ(std::vector<std::string>(screens.begin(), screens.begin() + static_cast<long>(c.first.size())), c.first)
        << c.loaded;
    EXPECT_EQ(labelAfter(c.loaded), screens[1]) << c.loaded;
  }
}

}  // namespace
}  // namespace vs::testing
