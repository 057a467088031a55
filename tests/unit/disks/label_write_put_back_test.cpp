// A label write that fails once it has begun puts back what it replaced
// (written, flushed and read back) and says so; when that cannot be done
// it says the disk is damaged. Faults come from a medium that raises I/O
// errors at counted calls; the images are made by mkfs.fat and mtools.

#include <gtest/gtest.h>

#include <fstream>

#include "failure_of.h"
#include "fat_images.h"
#include "platform/disks/disk_drives.h"
#include "platform/disks/revertible_disk.h"
#include "unreliable_medium.h"

namespace vs {
namespace {

using namespace vs::testing;
using Fault = UnreliableMedium::Fault;

struct Image {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// A 1.44 MB floppy labeled OLD, and a FAT32 disk whose full root must grow
// by a cluster for the label (the FAT, the FSInfo sector and the backup
// boot sector written too).
std::vector<Image> images(const TempDir& dir) {
  const std::string floppy = makeFatImage(dir, "floppy.img", 1440, 12, {"-n", "OLD"});
  const std::string fat32 = makeFatImage(dir, "fat32.img", 34000, 32, {"-s", "1"});
  std::vector<std::string> copy{"mcopy", "-i", fat32};
  for (int i = 0; i < 16; ++i) {  // the 16 entries of one 512-byte cluster
    copy.push_back(dir.file("F" + std::to_string(i)));
    std::ofstream(copy.back()) << i;
  }
  copy.push_back("::");
  EXPECT_EQ(runTool(copy).status, 0);
  std::vector<Image> out;
  for (const auto& [name, path, size] : {std::tuple{"floppy", floppy, 1440 * 1024}, {"fat32", fat32, 34000 * 1024}}) {
    const auto bytes = readImageBytes(path, 0, static_cast<std::size_t>(size));
    out.push_back({name, {bytes.begin(), bytes.end()}});
  }
  return out;
}

class LabelWritePutBack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = missingTool({"mkfs.fat", "mcopy"}); !tool.empty())
      GTEST_SKIP() << tool << " is not installed";
    images_ = images(dir_);
  }
  // The write on `disk`: the error number raised and what it left.
  std::pair<int, DiskLeft> write(UnreliableMedium& disk) {
    DiskLeft left = DiskLeft::Untouched;
    const int error = failureOf([&] { writeVolumeLabelOn(disk, "00000000042", 0, nullptr, &left); });
    return {error, left};
  }
  TempDir dir_;
  std::vector<Image> images_;
};

TEST_F(LabelWritePutBack, AnyOneWriteFailingLeavesTheDiskAsItWas) {
  for (const Image& image : images_) {
    int writes = 0;
    for (int k = 1;; ++k) {
      UnreliableMedium disk(image.bytes);
      disk.failWrite({k});
      const auto [error, left] = write(disk);
      if (error == 0) break;  // k is past the last write
      SCOPED_TRACE(image.name + ", write " + std::to_string(k));
      EXPECT_EQ(error, err::DeviceIoError);
      EXPECT_EQ(left, DiskLeft::PutBack);
      EXPECT_TRUE(disk.medium() == image.bytes) << "the medium is not as it was";
      writes = k;
    }
    EXPECT_GE(writes, image.name == "fat32" ? 8 : 2) << image.name;
  }
}

TEST_F(LabelWritePutBack, WhatTheFaultLeaves) {
  const struct {
    const char* what;
    std::function<void(UnreliableMedium&)> fault;
    DiskLeft left;
  } cases[] = {
      {"the flush", [](UnreliableMedium& d) { d.failFlush({1}); }, DiskLeft::PutBack},
      {"the first read back", [](UnreliableMedium& d) { d.failReadBack({1}); }, DiskLeft::PutBack},
      {"the medium keeps no write (read back differs)", [](UnreliableMedium& d) { d.failWrites(true); },
       DiskLeft::PutBack},
      {"every write from the second", [](UnreliableMedium& d) { d.failWrite({2, true}); }, DiskLeft::Damaged},
      {"every flush", [](UnreliableMedium& d) { d.failFlush({1, true}); }, DiskLeft::Damaged},
      {"every read back", [](UnreliableMedium& d) { d.failReadBack({1, true}); }, DiskLeft::Damaged},
  };
  for (const Image& image : images_) {
    for (const auto& c : cases) {
      SCOPED_TRACE(image.name + ", " + c.what);
      UnreliableMedium disk(image.bytes);
      c.fault(disk);
      const auto [error, left] = write(disk);
      EXPECT_NE(error, 0);
      EXPECT_EQ(left, c.left);
      if (c.left == DiskLeft::PutBack) {
        EXPECT_TRUE(disk.medium() == image.bytes) << "the medium is not as it was";
      }
    }
  }
}

TEST_F(LabelWritePutBack, AFailureBeforeAnyWriteLeavesItUntouched) {
  UnreliableMedium disk(images_[0].bytes);
  DiskLeft left = DiskLeft::PutBack;
  EXPECT_EQ(failureOf([&] { writeVolumeLabelOn(disk, "BAD.LABEL", 0, nullptr, &left); }), err::BadFileName);
  EXPECT_EQ(left, DiskLeft::Untouched);
}

// Where two writes cover the same bytes, the disk gets back what it held
// before the first of them.
TEST(RevertibleDisk, OverlappingWritesPutBackTheOldestBytes) {
  std::vector<std::uint8_t> bytes(64, 0xAA);
  UnreliableMedium disk(bytes);
  RevertibleDisk revertible(disk);
  const std::vector<std::uint8_t> one(16, 0x11), two(16, 0x22);
  revertible.write(8, one.data(), one.size());
  revertible.write(16, two.data(), two.size());
  revertible.write(0, one.data(), one.size());
  EXPECT_TRUE(revertible.written());
  EXPECT_EQ(revertible.putBack(), DiskLeft::PutBack);
  EXPECT_TRUE(disk.medium() == bytes);
}

}  // namespace
}  // namespace vs
