// A stack's image is opened only as the file the folder's scan found: a
// link, another file or a FIFO put in its place since is refused as a
// missing disk, and nothing is written through it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "failure_of.h"
#include "fat_images.h"
#include "platform/disks/block_device.h"
#include "platform/disks/disk_failure.h"
#include "platform/disks/disk_marks.h"
#include "platform/disks/image_stack.h"

namespace vs {
namespace {

using namespace vs::testing;

DiskTrouble troubleOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DiskFailure& failure) {
    return failure.trouble;
  }
  ADD_FAILURE() << "opened";
  return DiskTrouble::IoError;
}

TEST(StackImageOpen, OnlyTheFileTheScanFound) {
  TempDir folder, outside;
  const std::string victim = makeFatImage(outside, "victim.img", 160);
  const auto before = readImageBytes(victim, 0, 512);
  struct Case {
    const char* what;
    std::function<void(const std::string& image)> replace;
  };
  const Case cases[] = {
      {"a link to a file outside the folder",
       [&](const std::string& image) { ASSERT_EQ(::unlink(image.c_str()), 0); ASSERT_EQ(::symlink(victim.c_str(), image.c_str()), 0); }},
      {"a hard link to a file outside the folder",
       [&](const std::string& image) { ASSERT_EQ(::unlink(image.c_str()), 0); ASSERT_EQ(::link(victim.c_str(), image.c_str()), 0); }},
      {"another image renamed over it",
       [&](const std::string& image) {
         const std::string other = makeFatImage(folder, "other.tmp", 160);
         ASSERT_EQ(::rename(other.c_str(), image.c_str()), 0);
       }},
      {"a FIFO", [&](const std::string& image) { ASSERT_EQ(::unlink(image.c_str()), 0); ASSERT_EQ(::mkfifo(image.c_str(), 0666), 0); }},
      {"a folder", [&](const std::string& image) { ASSERT_EQ(::unlink(image.c_str()), 0); ASSERT_EQ(::mkdir(image.c_str(), 0755), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = makeFatImage(folder, "disk1.img", 160);
    ImageStack stack;
    ASSERT_TRUE(readFolderStack(folder.path(), stack).ok());
    ASSERT_EQ(stack.size(), 1u);
    openStackImage(stack.path(0), stack.file(0), DeviceAccess::ReadWrite);  // as it was found: opens
    EXPECT_TRUE(readImageMarks(stack.path(0), nullptr, stack.file(0)));

    c.replace(image);
    for (DeviceAccess access : {DeviceAccess::ReadOnly, DeviceAccess::ReadWrite}) {
      EXPECT_EQ(troubleOf([&] { openStackImage(stack.path(0), stack.file(0), access); }), DiskTrouble::Replaced);
      EXPECT_EQ(failureOf([&] { openStackImage(stack.path(0), stack.file(0), access); }), err::DiskNotReady);
    }
    int failure = 0;
    EXPECT_FALSE(readImageMarks(stack.path(0), &failure, stack.file(0))) << "nor read as the image";
    EXPECT_EQ(failure, err::DiskNotReady);
    // A stack image whose file is not known is still never a link's target.
    if (std::string(c.what).find("a link") == 0) {
      EXPECT_EQ(troubleOf([&] { openStackImage(stack.path(0), FileIdentity{}, DeviceAccess::ReadWrite); }),
                DiskTrouble::Replaced);
    }
    std::remove(image.c_str());
    ::rmdir(image.c_str());
  }
  EXPECT_EQ(readImageBytes(victim, 0, 512), before) << "nothing was written outside the folder";
}

// A path the user named is judged on what it opens to: a FIFO or a folder
// is no disk and is never opened itself (a FIFO would wait for a writer).
TEST(NamedDiskOpen, OnlyImageFilesAndBlockDevicesOpen) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe.img").c_str(), 0666), 0);
  ASSERT_EQ(::mkdir(dir.file("folder.img").c_str(), 0755), 0);
  for (const char* name : {"pipe.img", "folder.img"})
    for (DeviceAccess access : {DeviceAccess::ReadOnly, DeviceAccess::ReadWrite})
      EXPECT_EQ(troubleOf([&] { openBlockDevice({dir.file(name)}, access); }), DiskTrouble::NotADisk) << name;
  EXPECT_EQ(troubleOf([&] { openBlockDevice({"/dev/null"}, DeviceAccess::ReadOnly); }), DiskTrouble::NotADisk);

  // A link the user named is followed, and what was opened is named.
  const std::string image = makeFatImage(dir, "disk.img", 160);
  ASSERT_EQ(::symlink(image.c_str(), dir.file("link.img").c_str()), 0);
  char real[4096];
  ASSERT_NE(::realpath(image.c_str(), real), nullptr);
  EXPECT_EQ(openBlockDevice({dir.file("link.img")}, DeviceAccess::ReadWrite)->openedPath(), real);
}

}  // namespace
}  // namespace vs
