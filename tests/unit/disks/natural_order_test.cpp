// The order of a stack's images: numbers by value, letters alike in either
// case, and a tie-break that makes the order total.

#include "platform/disks/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vs {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// Strictly increasing: every name sorts before the ones after it.
const std::vector<std::string> kInOrder = {
    "disk",
    "disk.img",                       // '.' before a digit
    "disk1.IMG",                      // same as the next but for case: upper first
    "disk1.img",
    "disk01.img",                     // same value, more leading zeros after
    "disk2.img",
    "DISK3.img",
    "disk3.img",
    "disk10.img",                     // 10 after 3: by value
    "disk10a.img",
    "disk10b.img",
    "disk99999999999999999999.img",   // longer than any integer type
    "disk100000000000000000000.img",
    "disk_x.img",                     // bytes order other characters: '1' < '_' < 'a'
    "diska.img",
    "diskB.img",                      // letters alike in case: a < B < b
    "diskb.img",
    "disk\xC3\xA9.img",               // bytes from 0x80 up after ASCII
    "vol1b.img",
    "vol01b.img",                     // the zeros decide only when the rest is alike
    "vol1c.img",
};

TEST(NaturalOrder, SortsAsAPersonCounts) {
  for (std::size_t i = 0; i < kInOrder.size(); ++i)
    for (std::size_t j = 0; j < kInOrder.size(); ++j)
      EXPECT_EQ(sign(naturalCompare(kInOrder[i], kInOrder[j])), sign(static_cast<int>(i) - static_cast<int>(j)))
          << '"' << kInOrder[i] << "\" against \"" << kInOrder[j] << '"';

  std::vector<std::string> shuffled = kInOrder;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::sort(shuffled.begin(), shuffled.end(), naturalLess);
  EXPECT_EQ(shuffled, kInOrder);
}

// A total order on random names made of the characters that matter: no two
// names compare equal unless they are the same bytes, and the order is
// transitive, so std::sort meets a strict weak order.
TEST(NaturalOrder, IsTotalAndTransitiveOnRandomNames) {
  const std::string alphabet = "0012aAbB.-\x80";
  std::mt19937 random(11);
  std::vector<std::string> names;
  for (int n = 0; n < 60; ++n) {
    std::string name;
    const auto length = random() % 6;
    for (unsigned k = 0; k < length; ++k) name += alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  for (const auto& a : names)
    for (const auto& b : names) {
      const int ab = sign(naturalCompare(a, b));
      ASSERT_EQ(ab, -sign(naturalCompare(b, a))) << a << " / " << b;
      ASSERT_EQ(ab == 0, a == b) << a << " / " << b;
      for (const auto& c : names)
        if (ab < 0 && naturalCompare(b, c) < 0) {
          ASSERT_LT(naturalCompare(a, c), 0) << a << " < " << b << " < " << c;
        }
    }
}

}  // namespace
}  // namespace vs
