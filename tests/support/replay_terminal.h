#pragma once
// Just enough of a terminal to replay what the display sends: cursor
// moves, clearing, CR and UTF-8 glyphs, on a terminal of `rows` rows.
// Anything else fails the test, and so does a move or a glyph below the
// last row (which on a real terminal would scroll the screen).

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/terminal/console.h"

namespace vs::testing {

struct ReplayTerminal {
  explicit ReplayTerminal(int rowCount = kRows) : rows(rowCount), cells(static_cast<std::size_t>(rows * kColumns), " ") {}

  int rows;
  std::vector<std::string> cells;
  int row = 1, column = 1;

  void play(const std::string& out) {
    std::size_t i = 0;
    while (i < out.size()) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b == '\r') {
        column = 1;
        ++i;
      } else if (b == 0x1B) {
        ASSERT_LT(i + 1, out.size());
        ASSERT_EQ(out[i + 1], '[');
        std::size_t j = i + 2;
        while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';' || out[j] == '?'))
          ++j;
        ASSERT_LT(j, out.size());
        csi(out.substr(i + 2, j - i - 2), out[j]);
        i = j + 1;
      } else {
        ASSERT_GE(b, 0x20) << "control byte " << int(b) << " sent raw";
        ASSERT_NE(b, 0x7F);
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        ASSERT_LE(column, kColumns);
        ASSERT_LE(row, rows) << "a glyph below the last row";
        cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)] = out.substr(i, len);
        ++column;  // stays past the end: the renderer must move before the next write
        i += len;
      }
    }
  }
  void csi(const std::string& params, char final) {
    if (!params.empty() && params[0] == '?') {
      ASSERT_TRUE(params == "?25h" || params == "?25l" || params == "?25") << params;
      return;  // the cursor shown or hidden
    }
    int a = 0, b = 0;
    const auto semi = params.find(';');
    if (!params.empty()) a = std::stoi(params.substr(0, semi));
    if (semi != std::string::npos) b = std::stoi(params.substr(semi + 1));
    switch (final) {
      case 'H':
        row = a ? a : 1;
        column = b ? b : 1;
        ASSERT_LE(row, rows) << "a move below the last row";
        break;
      case 'C': column += a ? a : 1; break;
      case 'J': ASSERT_EQ(a, 2); cells.assign(cells.size(), " "); break;
      case 'm': ASSERT_EQ(a, 0); break;
      default: FAIL() << "unexpected sequence " << final;
    }
  }
  std::string glyphRow(int r) const {
    std::string s;
    for (int c = 0; c < kColumns; ++c) s += cells[static_cast<std::size_t>((r - 1) * kColumns + c)];
    return s;
  }
};

}  // namespace vs::testing
