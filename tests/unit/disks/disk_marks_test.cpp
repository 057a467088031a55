// A disk's serial and label read from a descriptor the caller keeps, and
// from a stack image's path opened as a reader must open it; the referees
// made and labeled the images.

#include "platform/disks/disk_marks.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fat_images.h"
#include "platform/failure.h"

namespace vs {
namespace {

using namespace vs::testing;

#define REQUIRE_TOOLS(...)                                                  \
  if (auto missing = missingTool({__VA_ARGS__}); !missing.empty()) GTEST_SKIP() \
      << missing << " is not installed"

TEST(DiskMarks, FromADescriptorThatStaysOpen) {
  REQUIRE_TOOLS("mkfs.fat", "mlabel");
  for (int bits : {12, 16, 32}) {
    TempDir dir;
    const std::string image =
        makeFatImage(dir, "disk.img", bits == 32 ? 40000 : bits == 16 ? 20000 : 1440, bits, {"-i", "1A2B3C4D"});
    mtoolsWriteLabel(image, "00000000042");
    const int fd = ::open(image.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const auto marks = readDiskMarks(fd);
    ASSERT_TRUE(marks) << bits;
    EXPECT_EQ(marks->serial, 0x1A2B3C4Du) << bits;
    EXPECT_EQ(marks->label, "00000000042") << bits;
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the caller's descriptor is still open";
    ::close(fd);
    EXPECT_EQ(readImageMarks(image)->label, "00000000042");
  }
}

TEST(DiskMarks, NoLabelNoFatAndPathsNotOpened) {
  REQUIRE_TOOLS("mkfs.fat");
  TempDir dir;
  const std::string image = makeFatImage(dir, "blank.img", 1440, 12, {"-i", "00000007"});
  const auto blank = readImageMarks(image);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->serial, 7u);
  EXPECT_EQ(blank->label, "");

  dir.write("zeros.img", std::string(4096, '\0'));
  int failure = 0;
  EXPECT_FALSE(readImageMarks(dir.file("zeros.img"), &failure));
  EXPECT_EQ(failure, err::DiskMediaError);

  ASSERT_EQ(::symlink(image.c_str(), dir.file("link.img").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo.img").c_str(), 0600), 0);
  for (const char* name : {"link.img", "fifo.img", "missing.img"}) {
    failure = 0;
    EXPECT_FALSE(readImageMarks(dir.file(name), &failure)) << name;  // the FIFO must not block
    EXPECT_EQ(failure, err::DiskNotReady) << name;
  }
}

}  // namespace
}  // namespace vs
