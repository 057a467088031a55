/*
 * Checks that TeletypeFilter passes text and teletype controls and drops escape sequences,
 * wherever the output is cut into chunks. The helper feeds the chunks in order to one filter and
 * joins what comes back, so a sequence begun in one chunk must be remembered in the next. A table
 * covers the kinds of sequence and the ways they end or break off; a second test cuts one string
 * at every byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/commands/teletype_filter.h"

namespace vs {
namespace {

std::string filtered(const std::vector<std::string>& chunks) {
  TeletypeFilter filter;
  std::string out;
  for (const auto& chunk : chunks) out += filter.feed(chunk);
  return out;
}

TEST(TeletypeFilterTest, KeepsTeletypeBytesAndDropsSequences) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::string expected;
  };
  // Some literals are split so that a following hex digit such as b or c is not taken into the \x
  // escape. The length 9 is given because the string holds a NUL, which would otherwise end it.
  const Case cases[] = {
      {"plain text and teletype controls", {"Ab 1\r\n\b\t\a~"}, "Ab 1\r\n\b\t\a~"},
      {"CP437 high bytes", {"\xb0\xc9\xcd\xbb\x80\xff"}, "\xb0\xc9\xcd\xbb\x80\xff"},
      {"other C0 controls and DEL", {std::string("a\0b\x01\x0b\x0e\x1f\x7f" "c", 9)}, "abc"},
      {"a form feed passes: a new page of the command's rows", {"ab\x0c" "c"}, "ab\x0c" "c"},
      {"clear screen and colours", {"X\x1b[2J\x1b[31;1mY\x1b[0mZ"}, "XYZ"},
      {"private CSI with intermediates", {"a\x1b[?25l\x1b[ qb"}, "ab"},
      {"CSI split over chunks", {"a\x1b", "[3", "1m", "b"}, "ab"},
      {"lone ESC at a chunk end", {"a\x1b", "7b"}, "ab"},
      {"ESC with one character", {"a\x1b" "cb\x1b=c"}, "abc"},
      {"charset selection", {"a\x1b(Bb\x1b)", "0c"}, "abc"},
      {"OSC ended by BEL", {"a\x1b]0;title\ab"}, "ab"},
      {"OSC ended by ST, split", {"a\x1b]2;ti", "tle\x1b", "\\b"}, "ab"},
      {"DCS ended by ST", {"a\x1bPq#0;1\x1b\\b"}, "ab"},
      {"OSC text is never shown, even over chunks", {"\x1b]0;", "secret", "\r\n", "\a", "ok"}, "ok"},
      {"ESC inside OSC starts a new sequence", {"\x1b]0;t\x1b[1mX"}, "X"},
      {"CAN abandons a sequence", {"a\x1b[12\x18" "b"}, "ab"},
      {"a malformed CSI ends at a line feed, which acts", {"a\x1b[1\nb"}, "a\nb"},
      {"high byte ends a malformed CSI and shows", {"\x1b[1\xb0"}, "\xb0"},
      {"ESC ESC [ m", {"a\x1b\x1b[mb"}, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(filtered(c.chunks), c.expected) << c.what;
}

TEST(TeletypeFilterTest, SplitAtEveryByteGivesTheSameResult) {
  const std::string output = "x\x1b[2J\x1b]0;t\a\x1b(B\xb2y\x1b[38;5;200mz\r\n";
  std::vector<std::string> bytes;
  for (char c : output) bytes.emplace_back(1, c);
  // The second check pins the uncut result to a literal, so two equally wrong results cannot pass.
  EXPECT_EQ(filtered(bytes), filtered({output}));
  EXPECT_EQ(filtered({output}), "x\xb2yz\r\n");
}

}  // namespace
}  // namespace vs
