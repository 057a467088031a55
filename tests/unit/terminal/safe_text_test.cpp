// File names shown in the title and on the status line: whatever bytes a
// name holds, nothing that a terminal would take for a control gets out.

#include "platform/terminal/safe_text.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

TEST(TerminalSafeText, ControlsAndBrokenBytesBecomeQuestionMarks) {
  const struct {
    std::string bytes;
    std::string utf8, ascii;
  } cases[] = {
      {"disk3.img", "disk3.img", "disk3.img"},
      {"a\x1b]2;pwned\x07.img", "a?]2;pwned?.img", "a?]2;pwned?.img"},
      {"tab\there\nline\r", "tab?here?line?", "tab?here?line?"},
      {"del\x7f", "del?", "del?"},
      {"caf\xC3\xA9.img", "caf\xC3\xA9.img", "caf?.img"},
      {"c1 \xC2\x9B" "31m", "c1 ?31m", "c1 ?31m"},           // CSI as a C1 code point
      {"st \x9C raw", "st ? raw", "st ? raw"},                 // a lone C1 byte: no UTF-8
      {"rlo \xE2\x80\xAE" "gmi.exe", "rlo ?gmi.exe", "rlo ?gmi.exe"},  // right-to-left override
      {"zw\xE2\x80\x8B" "sp", "zw?sp", "zw?sp"},
      {"alm \xD8\x9C" "x", "alm ?x", "alm ?x"},               // U+061C ARABIC LETTER MARK
      {"\xD8\x9B\xD8\x9D", "\xD8\x9B\xD8\x9D", "??"},        // its neighbours are letters
      {"tag \xF3\xA0\x80\x80\xF3\xA0\x81\x81\xF3\xA0\x81\xBF", "tag ???", "tag ???"},  // U+E0000, E0041, E007F
      {"\xF3\xA0\x82\x80", "\xF3\xA0\x82\x80", "?"},             // U+E0080: past the tags
      {"over\xC0\xAFlong", "over??long", "over??long"},     // an overlong '/'
      {"sur\xED\xA0\x80", "sur???", "sur???"},              // a surrogate
      {"cut\xE2\x82", "cut??", "cut??"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", "??"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalSafeText(c.bytes, true, 80), c.utf8) << c.bytes;
    EXPECT_EQ(terminalSafeText(c.bytes, false, 80), c.ascii) << c.bytes;
  }
}

TEST(TerminalSafeText, AtMostTheCharactersAsked) {
  EXPECT_EQ(terminalSafeText("abcdef", true, 4), "abcd");
  EXPECT_EQ(terminalSafeText("\xC3\xA9\xC3\xA9\xC3\xA9", true, 2), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(terminalSafeText("\x01\x02\x03", true, 2), "??");
}

}  // namespace
}  // namespace vs
