// Faults of the host file system as the file channels report them: errno
// values made to happen in the in-memory host, and a real small tmpfs that
// fills up or turns read-only.

#include <gtest/gtest.h>

#include <cerrno>

#include "file_store_fixture.h"

namespace vs::testing {
namespace {

using Call = MemoryHostFiles::Call;
// A record is a two-byte length, low byte first, and then the text: 0x0B 0x00 is 11, followed by
// 11 characters, 13 bytes in all. The explicit size 2 keeps the zero byte, at which a plain C
// string would end.
const std::string kFirstRecord = std::string("\x0B\x00", 2) + "00000000001";

// Channels over an in-memory current directory holding a stored number.
struct MemoryChannels {
  MemoryChannels() { backend.put("LASTVOL.NUM", kFirstRecord); }
  MemoryHostFiles& memory() { return backend.memory; }
  // Asking for the length changes nothing and fails on a closed channel, so an error number of 0
  // means that the channel is open.
  bool channelOpen(int channel) { return failureOf([&] { files.fileLength(channel); }) == 0; }
  void open() { files.openRecordFile("LASTVOL.NUM", 1, 13); }

  MemoryBackend backend;
  ListedDrives drives;
  Display display;
  Console console{display};
  // The store refers to the members above it, so it is declared last: it is built after them and
  // destroyed before them.
  ChannelFileStore files{backend.host(), drives, console, backend.directory()};
};

// Tests that need one set of channels use the inherited members, while the table tests build a
// fresh MemoryChannels for each case.
class MemoryFaults : public ::testing::Test, public MemoryChannels {};

// The same errno can mean different things at different calls: ENOSPC is TooManyFiles when a
// directory entry is created but DiskFull when data is written or flushed.
TEST_F(MemoryFaults, HostFailuresBecomeErrorNumbers) {
  struct Case {
    const char* name;
    Call call;
    int errnoValue;
    std::function<void(MemoryChannels&)> action;
    int failure;
    // A failed open leaves no channel. A failed read or write keeps it open, except that a full
    // disk or quota closes it, and a close frees the channel even when it reports an error.
    bool channelOpenAfter;
  };
  auto openIt = [](MemoryChannels& t) { t.open(); };
  auto openNew = [](MemoryChannels& t) { t.files.openRecordFile("NEW.NUM", 1, 13); };
  auto putAfterOpen = [](MemoryChannels& t) {
    t.open();
    t.files.putRecord(1, 1, "00000000002");
  };
  auto getAfterOpen = [](MemoryChannels& t) {
    t.open();
    t.files.getRecord(1, 1);
  };
  // The put is needed first, because a channel that was not written is closed without a flush and
  // the Sync failures would never happen.
  auto closeAfterPut = [](MemoryChannels& t) {
    t.open();
    t.files.putRecord(1, 1, "00000000002");
    t.files.closeChannel(1);
  };
  const Case cases[] = {
      {"open refused three ways", Call::Open, EACCES, openIt, err::PathFileAccessError, false},
      {"open refused, EPERM", Call::Open, EPERM, openIt, err::PathFileAccessError, false},
      {"too many open files", Call::Open, EMFILE, openIt, err::TooManyFiles, false},
      {"system file table full", Call::Open, ENFILE, openIt, err::TooManyFiles, false},
      {"name too long for the host", Call::Open, ENAMETOOLONG, openIt, err::BadFileName, false},
      {"no medium", Call::Status, ENOMEDIUM, openIt, err::DiskNotReady, false},
      {"no such device address", Call::Status, ENXIO, openIt, err::DiskNotReady, false},
      {"busy", Call::Open, EBUSY, openIt, err::PermissionDenied, false},
      {"text file busy", Call::Open, ETXTBSY, openIt, err::PermissionDenied, false},
      {"I/O error at the open", Call::Open, EIO, openIt, err::DeviceIoError, false},
      {"no room for a new entry", Call::Create, ENOSPC, openNew, err::TooManyFiles, false},
      {"create refused", Call::Create, EACCES, openNew, err::PathFileAccessError, false},
      {"create on a write-protected disk", Call::Create, EROFS, openNew, err::PermissionDenied, false},
      {"read fails", Call::Read, EIO, getAfterOpen, err::DeviceIoError, true},
      {"write fails", Call::Write, EIO, putAfterOpen, err::DeviceIoError, true},
      {"write refused", Call::Write, EACCES, putAfterOpen, err::PathFileAccessError, true},
      {"disk full at the write", Call::Write, ENOSPC, putAfterOpen, err::DiskFull, false},
      {"quota at the write", Call::Write, EDQUOT, putAfterOpen, err::DiskFull, false},
      {"flush fails at the close", Call::Sync, EIO, closeAfterPut, err::DeviceIoError, false},
      {"flush finds the disk full", Call::Sync, ENOSPC, closeAfterPut, err::DiskFull, false},
      {"flush over quota", Call::Sync, EDQUOT, closeAfterPut, err::DiskFull, false},
      {"close fails", Call::Close, EIO, closeAfterPut, err::DeviceIoError, false},
  };
  for (const Case& c : cases) {
    MemoryChannels t;
    // With -1 the call keeps failing for as long as it is tried. A single EACCES at the open would
    // not do, since the store then tries again with less access.
    t.memory().failNext(c.call, c.errnoValue, -1);
    EXPECT_EQ(failureOf([&] { c.action(t); }), c.failure) << c.name;
    EXPECT_EQ(t.channelOpen(1), c.channelOpenAfter) << c.name;
  }
}

// An open refused with EACCES is tried again for writing alone, then for reading alone. The number
// of failures asked for picks the attempt that succeeds.
TEST_F(MemoryFaults, OpenFallsBackToWriteOnlyThenReadOnly) {
  memory().failNext(Call::Open, EACCES, 1);
  open();
  EXPECT_EQ(failureOf([&] { files.getRecord(1, 1); }), err::PathFileAccessError) << "write only";
  files.putRecord(1, 1, "00000000002");
  files.closeChannel(1);

  // Two refusals use up the first two attempts, so the channel can read but not write. The 2 it
  // reads was stored through the write-only channel above.
  memory().failNext(Call::Open, EACCES, 2);
  open();
  EXPECT_EQ(files.getRecord(1, 1), "00000000002");
  EXPECT_EQ(failureOf([&] { files.putRecord(1, 1, "00000000003"); }), err::PathFileAccessError) << "read only";
}

// A write-protected disk does not stop an existing file from being opened and read. Writing,
// creating and deleting give PermissionDenied, unlike the PathFileAccessError of a file or
// directory that refuses access.
TEST_F(MemoryFaults, WriteProtectedDiskOpensReadOnlyAndRefusesWrites) {
  memory().setReadOnlyFileSystem(true);
  open();
  EXPECT_EQ(files.getRecord(1, 1), "00000000001");
  EXPECT_EQ(failureOf([&] { files.putRecord(1, 1, "00000000002"); }), err::PermissionDenied);
  EXPECT_TRUE(channelOpen(1));
  files.closeChannel(1);
  EXPECT_EQ(failureOf([&] { files.openRecordFile("NEW.NUM", 1, 13); }), err::PermissionDenied);
  EXPECT_EQ(failureOf([&] { files.deleteFiles("LASTVOL.NUM"); }), err::PermissionDenied);
  EXPECT_EQ(backend.read("LASTVOL.NUM"), kFirstRecord);
}

// A disk that takes only part of a record leaves the file as it was, not
// half old and half new, and the channel closed.
TEST_F(MemoryFaults, FullDiskLeavesTheOldRecord) {
  struct Case {
    const char* name;
    std::string before;
    // Bytes the disk can still take beyond what is already used, the stored file included.
    std::uint64_t room;
    int failure;
    std::string after;
  };
  // The third case has 5 bytes and room for 3 more, so 8 of the record's 13 would fit, and the
  // file must still end as abcde. The last case needs no room, because 13 bytes replace 13.
  const Case cases[] = {
      {"created empty, no room", "", 0, err::DiskFull, ""},
      {"created empty, room for part", "", 5, err::DiskFull, ""},
      {"short file, room for part", "abcde", 3, err::DiskFull, "abcde"},
      {"whole record rewritten in place", kFirstRecord, 0, 0, std::string("\x0B\x00", 2) + "00000000002"},
  };
  for (const Case& c : cases) {
    MemoryChannels t;
    t.backend.put("LASTVOL.NUM", c.before);
    // The capacity is set after the file is stored, so that used() already counts the file's old
    // bytes.
    t.memory().setCapacity(t.memory().used() + c.room);
    t.open();
    EXPECT_EQ(failureOf([&] { t.files.putRecord(1, 1, "00000000002"); }), c.failure) << c.name;
    EXPECT_EQ(t.channelOpen(1), c.failure == 0) << c.name;
    // Where the disk was full the channel is closed already and this does nothing; in the last
    // case it finishes the write.
    t.files.closeChannel(1);
    EXPECT_EQ(t.backend.read("LASTVOL.NUM"), c.after) << c.name;
  }
}

// The count of syncs is 0 after a channel that was only read and 1 after one that was written. No
// host handle may be left over from either.
TEST_F(MemoryFaults, OnlyAWrittenChannelIsFlushedWhenClosed) {
  open();
  files.getRecord(1, 1);
  files.closeChannel(1);
  EXPECT_EQ(memory().syncs(), 0);
  open();
  files.putRecord(1, 1, "00000000002");
  files.closeChannel(1);
  EXPECT_EQ(memory().syncs(), 1);
  EXPECT_EQ(memory().openHandles(), 0u);
}

TEST_F(MemoryFaults, SearchFailuresOfTheHost) {
  // One setting covers both calls below, since listing and deleting each search the directory
  // through the host first.
  memory().failNext(Call::List, EIO, -1);
  EXPECT_EQ(failureOf([&] { files.listFiles("*.*"); }), err::DeviceIoError);
  EXPECT_EQ(failureOf([&] { files.deleteFiles("*.*"); }), err::DeviceIoError);
  memory().clearFailures();
  memory().failNext(Call::Remove, EACCES, -1);
  EXPECT_EQ(failureOf([&] { files.deleteFiles("LASTVOL.NUM"); }), err::PathFileAccessError);
  // This setting has to take the place of the EACCES one, which would otherwise still be in force
  // for the same call.
  memory().failNext(Call::Remove, EBUSY, -1);
  EXPECT_EQ(failureOf([&] { files.deleteFiles("LASTVOL.NUM"); }), err::PermissionDenied);
  EXPECT_TRUE(backend.read("LASTVOL.NUM"));
}

// A real file system that fills up or is write-protected (needs root to mount).
class TmpfsFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  // The mount comes first among the members, so the store is gone before the file system under it.
  SmallTmpfs disk{64 * 1024};
  PosixHostFiles host;
  ListedDrives drives;
  Display display;
  Console console{display};
  ChannelFileStore files{host, drives, console, disk.directory().path()};
};

TEST_F(TmpfsFaults, FullDiskFailsTheWriteAndClosesTheChannel) {
  disk.directory().write("OLD.NUM", kFirstRecord);
  // The file is created while there is room, but it stays empty and owns no block yet. After the
  // fill its first byte has nowhere to go.
  files.openRecordFile("LASTVOL.NUM", 1, 13);
  disk.fill("FILLER");
  EXPECT_EQ(failureOf([&] { files.putRecord(1, 1, "00000000002"); }), err::DiskFull);
  // BadFileNameOrNumber is what a closed channel answers, so the full disk has closed this one.
  EXPECT_EQ(failureOf([&] { files.fileLength(1); }), err::BadFileNameOrNumber);
  EXPECT_EQ(disk.directory().read("LASTVOL.NUM"), "");

  files.openRecordFile("OLD.NUM", 1, 13);  // its block is there already
  files.putRecord(1, 1, "00000000002");
  files.closeChannel(1);
  EXPECT_EQ(disk.directory().read("OLD.NUM"), std::string("\x0B\x00", 2) + "00000000002");
}

TEST_F(TmpfsFaults, WriteProtectedDisk) {
  // The record has to be stored before the remount, after which nothing can be written.
  disk.directory().write("LASTVOL.NUM", kFirstRecord);
  if (!disk.remountReadOnly()) GTEST_SKIP() << "cannot remount read-only";
  files.openRecordFile("LASTVOL.NUM", 1, 13);
  EXPECT_EQ(files.getRecord(1, 1), "00000000001");
  EXPECT_EQ(failureOf([&] { files.putRecord(1, 1, "00000000002"); }), err::PermissionDenied);
  files.closeChannel(1);
  EXPECT_EQ(failureOf([&] { files.openRecordFile("NEW.NUM", 1, 13); }), err::PermissionDenied);
  EXPECT_EQ(disk.directory().read("LASTVOL.NUM"), kFirstRecord);
}

TEST(TmpfsEntries, NoFreeEntryIsTooManyFiles) {
  SmallTmpfs disk{64 * 1024, 2};  // the root directory and one file
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  // This file uses up the last entry. The open below then fails while creating its file, although
  // there are plenty of free bytes, and must not be reported as DiskFull.
  disk.directory().write("ONE", "1");
  PosixHostFiles host;
  ListedDrives drives;
  Display display;
  Console console{display};
  ChannelFileStore files{host, drives, console, disk.directory().path()};
  EXPECT_EQ(failureOf([&] { files.openRecordFile("LASTVOL.NUM", 1, 13); }), err::TooManyFiles);
}

}  // namespace
}  // namespace vs::testing
