/*
 * Feeds lines in the format of /proc/self/mountinfo to the mount table parser and checks the
 * device number and mount point it takes from each. Single lines go through parseMountInfoLine,
 * whole tables through parseMountInfo, which drops lines it can't read and goes on with the next.
 * The live table of the running machine is the last word on whether real lines are accepted.
 */
#include "platform/disks/mount_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vs {
namespace {

TEST(MountTable, MountPointsAreDecodedAsTheKernelEscapesThem) {
  struct Case {
    const char* line;
    DeviceNumber device;
    const char* mountPoint;
  };
  // Escapes are a backslash and three octal digits: \040 is 32, a space, and \134 is the backslash
  // itself. In \9 the digit is not octal, \04 is one digit short, and \400 would be 256, more than
  // a byte holds, so these stay as written.
  const Case cases[] = {
      {"36 22 8:16 / /media/u/DISK rw,nosuid - vfat /dev/sdb rw", {8, 16}, "/media/u/DISK"},
      {"36 22 8:17 / /media/u/MY\\040DISK rw shared:1 master:2 - vfat /dev/sdb1 rw", {8, 17}, "/media/u/MY DISK"},
      {"36 22 2:0 / /mnt/a\\011b\\012c\\134d rw - vfat /dev/fd0 rw", {2, 0}, "/mnt/a\tb\nc\\d"},
      // A backslash that starts no escape stays as it is.
      {"36 22 8:0 / /x\\9\\04 rw - ext4 /dev/sda rw", {8, 0}, "/x\\9\\04"},
      {"36 22 8:0 / /x\\400 rw - ext4 /dev/sda rw", {8, 0}, "/x\\400"},
      {"36 22 259:65536 / / rw - ext4 /dev/nvme0n1p1 rw", {259, 65536}, "/"},
  };
  for (const auto& c : cases) {
    const auto entry = parseMountInfoLine(c.line);
    ASSERT_TRUE(entry) << c.line;
    EXPECT_EQ(entry->device, c.device) << c.line;
    EXPECT_EQ(entry->mountPoint, c.mountPoint) << c.line;
  }
}

TEST(MountTable, MalformedLinesAreSkipped) {
  // Both halves of the device number must be plain digits, so a sign is refused, and 4294967296 is
  // 2^32, one more than 32 bits hold. Tabs do not separate fields.
  const char* const lines[] = {
      "",
      " ",
      "garbage",
      "36 22 8:16",
      "36 22 8:16 / /mnt",                      // no options
      "36 22 8:16 /  rw - vfat /dev/sdb rw",    // empty mount point
      "x 22 8:16 / /mnt rw - vfat /dev/sdb rw",
      "-1 22 8:16 / /mnt rw - vfat /dev/sdb rw",
      "36 22 816 / /mnt rw - vfat /dev/sdb rw",
      "36 22 8: / /mnt rw - vfat /dev/sdb rw",
      "36 22 :16 / /mnt rw - vfat /dev/sdb rw",
      "36 22 +8:16 / /mnt rw - vfat /dev/sdb rw",
      "36 22 8:16:1 / /mnt rw - vfat /dev/sdb rw",
      "36 22 4294967296:0 / /mnt rw - vfat /dev/sdb rw",
      "36 22 8:99999999999999999999 / /mnt rw - vfat /dev/sdb rw",
      "\\\\\\ \\ \\ \\ \\ \\",
      "36\t22\t8:16\t/\t/mnt\trw",
  };
  for (const char* line : lines) EXPECT_FALSE(parseMountInfoLine(line)) << '"' << line << '"';

  std::string text = "36 22 8:16 / /a rw - vfat /dev/sdb rw\n";
  for (const char* line : lines) text += std::string(line) + "\n";
  // The length 3 is given because the leading NUL would otherwise end the string at once. The last
  // line must be read even without its newline, and after all the bad ones.
  text += std::string("\0\xff\n", 3) + "37 22 8:32 / /b rw - vfat /dev/sdc rw";  // no final newline
  const auto entries = parseMountInfo(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].mountPoint, "/a");
  EXPECT_EQ(entries[1].device, (DeviceNumber{8, 32}));
}

TEST(MountTable, EveryLineOfThisMachinesTableIsRead) {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) GTEST_SKIP() << "no /proc/self/mountinfo";
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Text and count come from one read, and the kernel ends each line with a newline, so one
  // dropped line makes the numbers differ.
  EXPECT_EQ(parseMountInfo(text).size(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST(MountTable, DeviceNumbers) {
  EXPECT_EQ(parseDeviceNumber("8:16"), (DeviceNumber{8, 16}));
  EXPECT_EQ(parseDeviceNumber("0:0"), (DeviceNumber{0, 0}));
  // The whole string must be the number: a space on either side is enough to refuse it.
  for (const char* bad : {"", ":", "8", "8:", ":16", " 8:16", "8:16 ", "8:-1", "a:b"})
    EXPECT_FALSE(parseDeviceNumber(bad)) << bad;
}

}  // namespace
}  // namespace vs
