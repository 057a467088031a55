// The words of the status line and the title: what each stack drive holds,
// shortened to fit without cutting a character in two.

#include "platform/disks/stack_status.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

TEST(StackStatus, WhatEachStackDriveHolds) {
  const StackDriveState a3{'A', 200, 3, "disk3.img"};
  const StackDriveState bDone{'B', 200, 0, ""};
  EXPECT_EQ(stackStatusLine({}), "");
  EXPECT_EQ(stackTitle({}), "");
  EXPECT_EQ(stackStatusLine({a3}), "A: disk3.img (3 of 200)");
  EXPECT_EQ(stackStatusLine({a3, bDone}), "A: disk3.img (3 of 200)   B: empty (200 of 200 done)");
  EXPECT_EQ(stackTitle({a3, bDone}), "volstamp: A: disk3.img (3 of 200)   B: empty (200 of 200 done)");
}

TEST(StackStatus, LongNamesAreShortenedFromTheFrontToFit) {
  const std::string longName = std::string(120, 'x') + "-box07-disk0123.img";
  const StackDriveState a{'A', 10000, 9999, longName};
  const StackDriveState b{'B', 3, 1, "short.img"};
  const std::string one = stackStatusLine({a});
  EXPECT_EQ(one.size(), 80u);
  EXPECT_EQ(one.substr(0, 6), "A: ...");
  EXPECT_NE(one.find("-box07-disk0123.img (9999 of 10000)"), std::string::npos) << one;

  // The short name keeps all of it; the long one takes what is left.
  const std::string two = stackStatusLine({a, b});
  EXPECT_EQ(two.size(), 80u);
  EXPECT_NE(two.find("   B: short.img (1 of 3)"), std::string::npos) << two;

  // A name of two-byte characters is cut between characters only.
  std::string accents;
  for (int i = 0; i < 60; ++i) accents += "\xC3\xA9";
  const std::string cut = stackStatusLine({{'A', 3, 1, accents}});
  EXPECT_LE(cut.size(), 80u);
  const std::size_t start = cut.find("...") + 3;
  EXPECT_EQ(static_cast<unsigned char>(cut[start]), 0xC3) << cut;
  EXPECT_EQ(stackStatusLine({a}, 10).size(), 10u);  // too narrow even for the counts
}

}  // namespace
}  // namespace vs
