/*
 * Checks that a volume label is cut from a report by the report's length alone: 37 or 73 bytes
 * give eleven bytes of label, while the other lengths tried give an empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "inspect/vol_report.h"

namespace vs {
namespace {

TEST(VolReport, LabelOnlyFromTheTwoKnownLengths) {
  const Text shortReport = "\r\n Volume in drive A is 00000000001\r\n";
  const Text longReport = shortReport + " Volume Serial Number is 1234-ABCD\r\n";
  // 2 + 22 + 11 + 2 bytes make 37, and the serial line adds 36. The cut cases below rely on these
  // sums to be exactly one byte short.
  ASSERT_EQ(shortReport.size(), 37u);
  ASSERT_EQ(longReport.size(), 73u);
  struct Case {
    const char* what;
    Text report;
    Text label;
  };
  const Case cases[] = {
      {"label line", shortReport, "00000000001"},
      {"label and serial lines", longReport, "00000000001"},
      {"blanks in the label kept", "\r\n Volume in drive B is BACKUP DISK\r\n", "BACKUP DISK"},
      {"no label", "\r\n Volume in drive A has no label\r\n", ""},
      {"a byte short", shortReport.substr(0, 36), ""},
      {"a byte long", shortReport + " ", ""},
      {"long report cut", longReport.substr(0, 72), ""},
      {"empty", "", ""},
      {"NUL bytes kept as they are", Text(37, '\0'), Text(11, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(volumeLabelFromReport(c.report), c.label) << c.what;
}

}  // namespace
}  // namespace vs
