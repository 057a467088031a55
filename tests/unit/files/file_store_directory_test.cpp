// Deleting by pattern and listing directories through the file channels.

#include <gtest/gtest.h>

#include "file_store_fixture.h"

namespace vs::testing {
namespace {

using DeleteFiles = FileStoreOnBothBackends;
// The suite runs once per host backend, so each expectation below has to hold for both. The tests
// arrange and inspect the directory through backend and act on it through files, the store under
// test.
VOLSTAMP_ON_BOTH_BACKENDS(DeleteFiles);

// Deleting considers plain files whose names fit eight characters plus an extension of three.
// Directories, names that start with a dot and names with two dots are passed over even where the
// pattern fits their text.
TEST_P(DeleteFiles, DeletesNormalFilesMatchingThePattern) {
  for (const char* name : {"A.FIL", "B.FIL", "C.TXT", "TEMPOR.FIL", ".HIDDEN.FIL", "LONGFILE.NAME.FIL"})
    backend->put(name, "x");
  backend->makeDirectory("D.FIL");
  // The lower-case pattern has to match upper-case names, and one ? cannot cover the six letters
  // of TEMPOR. D.FIL fits as text but is a directory, and it must not make the call fail.
  files.deleteFiles("?.fil");
  EXPECT_FALSE(backend->read("A.FIL"));
  EXPECT_FALSE(backend->read("B.FIL"));
  EXPECT_TRUE(backend->read("TEMPOR.FIL"));
  files.deleteFiles("*.FIL");
  EXPECT_FALSE(backend->read("TEMPOR.FIL"));
  EXPECT_TRUE(backend->read("C.TXT"));
  EXPECT_TRUE(backend->read(".HIDDEN.FIL"));
  EXPECT_TRUE(backend->read("LONGFILE.NAME.FIL"));
  // What still ends in .FIL by now is D.FIL, .HIDDEN.FIL and LONGFILE.NAME.FIL. None of them
  // counts as a match, so the call fails as if the directory were empty.
  EXPECT_EQ(failureOf([&] { files.deleteFiles("*.FIL"); }), err::FileNotFound) << "directories are not found";
  files.deleteFiles("C.TXT");
  EXPECT_FALSE(backend->read("C.TXT"));
}

// A pattern that deletes nothing has to say why, and the error number depends on whether the name,
// the drive, the match or the access was at fault.
TEST_P(DeleteFiles, Failures) {
  backend->put("TEMPOR.FIL", "x");
  backend->put("LOCKED.FIL", "x");
  backend->put(".HIDDEN", "x");
  // On POSIX the right to remove a file comes from its directory, not from its own mode, yet the
  // store is expected to refuse a read-only file.
  backend->makeReadOnly("LOCKED.FIL");
  struct Case {
    const char* pattern;
    int failure;
  };
  // A missing directory gives FileNotFound here, as a missing file does. The drive cases name a
  // file that does exist in the current directory, so they would delete it if the drive letter
  // were ignored.
  const Case cases[] = {
      {"NOTHING.FIL", err::FileNotFound},  {"SUB\\TEMPOR.FIL", err::FileNotFound},
      {".HIDDEN", err::FileNotFound},      {"LOCKED.FIL", err::PathFileAccessError},
      {"A:TEMPOR.FIL", err::DeviceUnavailable}, {"Q:TEMPOR.FIL", err::DeviceUnavailable},
      {"TEMP|OR.FIL", err::BadFileName},   {"", err::BadFileName},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf([&] { files.deleteFiles(c.pattern); }), c.failure) << c.pattern;
  EXPECT_TRUE(backend->read("LOCKED.FIL"));
  EXPECT_TRUE(backend->read("TEMPOR.FIL"));
}

// Matches are deleted one at a time, and the first failure ends the call without undoing anything:
// A.FIL is gone, B.FIL is open and stops the run, and C.FIL is never reached.
TEST_P(DeleteFiles, OpenFileIsNotDeletedButEarlierMatchesAre) {
  backend->put("A.FIL", "x");
  backend->put("B.FIL", "x");
  backend->put("C.FIL", "x");
  files.openForReading("b.fil", 1);
  EXPECT_EQ(failureOf([&] { files.deleteFiles("*.FIL"); }), err::FileAlreadyOpen);
  EXPECT_FALSE(backend->read("A.FIL"));
  EXPECT_TRUE(backend->read("B.FIL"));
  EXPECT_TRUE(backend->read("C.FIL"));
  // The channel is what held B.FIL, so once it is closed the same pattern goes through.
  files.closeChannel(1);
  files.deleteFiles("*.FIL");
  EXPECT_FALSE(backend->read("B.FIL"));
}

// An empty name makes the current directory itself read-only. Removing a file changes its
// directory, so the delete is refused although the file is writable.
TEST_P(DeleteFiles, ReadOnlyDirectoryKeepsItsFiles) {
  backend->put("TEMPOR.FIL", "x");
  backend->makeReadOnly("");
  EXPECT_EQ(failureOf([&] { files.deleteFiles("TEMPOR.FIL"); }), err::PathFileAccessError);
  EXPECT_TRUE(backend->read("TEMPOR.FIL"));
}

using ListFiles = FileStoreOnBothBackends;
VOLSTAMP_ON_BOTH_BACKENDS(ListFiles);

std::string trimmed(const Console& console, int row) {
  std::string text = console.rowText(row);
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the result is empty. Leading blanks stay, which the free space line relies on.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST_P(ListFiles, CurrentDriveListsShortNamesOfTheHostDirectory) {
  // LONGFILE.NAME has an extension of four letters, .HIDDEN starts with a dot and BAD+NAME holds a
  // character that short names do not allow, so these three must be missing from the listing.
  for (const char* name : {"README", "AUTOEXEC.BAT", "lower.txt", "LONGFILE.NAME", ".HIDDEN", "BAD+NAME"})
    backend->put(name, "x");
  backend->makeDirectory("UTIL");
  console.moveCursor(7, 1);
  files.listFiles("*.*");
  EXPECT_EQ(trimmed(console, 7), "C:\\");
  // Each entry takes 18 columns: README is followed by 12 blanks, and UTIL by 8 blanks, the mark
  // and one more. LOWER comes last because its host name is lower case, and those letters sort
  // after the upper-case ones.
  EXPECT_EQ(trimmed(console, 8), "AUTOEXEC.BAT      README            UTIL        <DIR> LOWER   .TXT");
  EXPECT_EQ(trimmed(console, 9), "") << "four entries leave an empty row";
  EXPECT_EQ(console.rowText(10).substr(0, 1), " ");
  // The free space depends on the host, so the number is left open and just its leading blank and
  // the words are checked.
  EXPECT_NE(console.rowText(10).find(" Bytes free"), std::string::npos);
}

TEST_P(ListFiles, PatternSelectsEntries) {
  backend->put("A.TXT", "x");
  backend->put("B.BAT", "x");
  files.listFiles("C:*.TXT");
  EXPECT_EQ(trimmed(console, 2), "A       .TXT");
  // The screen is cleared and the cursor put back so that row 1 can only come from the listing
  // that fails next.
  console.clearScreen();
  console.moveCursor(1, 1);
  EXPECT_EQ(failureOf([&] { files.listFiles("*.COM"); }), err::FileNotFound);
  EXPECT_EQ(trimmed(console, 1), "C:\\") << "the drive line comes first";
  EXPECT_EQ(failureOf([&] { files.listFiles("NOSUCH\\*.*"); }), err::FileNotFound);
}

TEST_P(ListFiles, DiskDrivesListTheirRootWithoutLabelOrHiddenEntries) {
  // The third value of an entry holds its attribute bits: 0x08 marks the label, 0x10 a directory,
  // and 0x07 includes the hidden bit. DISK0001 and IO must therefore not appear.
  drives.listing.entries = {{"DISK0001", "", 0x08}, {"README", "", 0x20}, {"IO", "SYS", 0x07}, {"UTIL", "", 0x10}};
  drives.listing.bytesPerSector = 512;
  drives.listing.sectorsPerCluster = 1;
  // Free space is the product of the three values: 1 cluster of 1 sector of 512 bytes gives 512.
  drives.listing.freeClusters = 1;
  files.listFiles("a:");
  EXPECT_EQ(drives.listedDrive, 'A');
  EXPECT_EQ(trimmed(console, 1), "A:\\");
  EXPECT_EQ(trimmed(console, 2), "README            UTIL        <DIR>");
  // Two entries leave their row unfinished, so the free space follows on the next row, without the
  // empty row that four entries cause.
  EXPECT_EQ(trimmed(console, 3), " 512 Bytes free");

}

TEST_P(ListFiles, DriveLineComesBeforeTheDiskIsReadAndOnlyAnInvalidDriveFailsFirst) {
  const struct {
    const char* pattern;
    // Without a value the fake drives report no failure, so the error for Z: has to come from the
    // store itself.
    std::optional<int> diskFailure;
    int failure;
    const char* driveLine;
  } cases[] = {
      {"B:", err::DiskNotReady, err::DiskNotReady, "B:\\"},
      {"A:", err::DiskMediaError, err::DiskMediaError, "A:\\"},
      {"A:", err::DeviceIoError, err::DeviceIoError, "A:\\"},
      {"A:", err::DeviceUnavailable, err::DeviceUnavailable, ""},  // the drive stands for nothing
      {"Z:", std::nullopt, err::DeviceUnavailable, ""},
  };
  for (const auto& c : cases) {
    // Rows left by the case before would otherwise satisfy or spoil the checks on rows 1 and 2.
    console.clearScreen();
    drives.failure = c.diskFailure;
    EXPECT_EQ(failureOf([&] { files.listFiles(c.pattern); }), c.failure) << c.pattern;
    EXPECT_EQ(trimmed(console, 1), c.driveLine) << c.pattern << " failing with " << c.failure;
    EXPECT_EQ(trimmed(console, 2), "");
  }
}

}  // namespace
}  // namespace vs::testing

namespace vs::testing {
namespace {

// The disk view's report, made by a command the program ran: removed on
// the way out only when it is the file that command made.
using TemporaryFiles = FileStoreOnBothBackends;
VOLSTAMP_ON_BOTH_BACKENDS(TemporaryFiles);

TEST_P(TemporaryFiles, OnlyAFileMadeAfterTheCallIsRemoved) {
  const struct {
    const char* name;
    // The first function runs before the store is told of the name, the second between that and
    // the removal, as a command of the program would.
    std::function<void(HostBackend&)> before, command;
    bool removed;
  } cases[] = {
      {"made by the command", [](HostBackend&) {}, [](HostBackend& b) { b.put("TEMPOR.FIL", "report"); }, true},
      {"there before, left alone", [](HostBackend& b) { b.put("TEMPOR.FIL", "mine"); }, [](HostBackend&) {}, false},
      {"made read-only", [](HostBackend&) {},
       [](HostBackend& b) {
         b.put("TEMPOR.FIL", "report");
         b.makeReadOnly("TEMPOR.FIL");
       },
       false},
      {"not made", [](HostBackend&) {}, [](HostBackend&) {}, false},
  };
  for (const auto& c : cases) {
    // Each case gets its own backend and store, because a leftover file or a remembered name would
    // change the next case.
    auto fresh = GetParam().make();
    ChannelFileStore store(fresh->host(), drives, console, fresh->directory());
    c.before(*fresh);
    store.expectTemporaryFile("TEMPOR.FIL");
    c.command(*fresh);
    // Read just before the removal, this is what must still be there when the file is to stay. For
    // the case that makes no file it is empty, and so is the expected result.
    const auto made = fresh->read("TEMPOR.FIL");
    store.removeTemporaryFiles();
    EXPECT_EQ(fresh->read("TEMPOR.FIL"), c.removed ? std::nullopt : made) << c.name;
  }
}

// Deleting the file through the store also ends the expectation, so a later file of the same name
// belongs to someone else and stays.
TEST_P(TemporaryFiles, DeletedByTheProgramItIsForgotten) {
  files.expectTemporaryFile("TEMPOR.FIL");
  backend->put("TEMPOR.FIL", "report");
  files.deleteFiles("TEMPOR.FIL");
  backend->put("TEMPOR.FIL", "someone else's");
  files.removeTemporaryFiles();
  EXPECT_EQ(backend->read("TEMPOR.FIL"), "someone else's");
  // Names that are no file of the current drive are not expected at all.
  for (const char* name : {"A:TEMPOR.FIL", "TEMP|OR.FIL", ""}) files.expectTemporaryFile(name);
  // Nothing is expected any more, so this call has to pass without an error.
  files.removeTemporaryFiles();
}

// A file there before and replaced by the command's (a new file renamed
// over the name) is the command's; links are never followed, and a file
// with another name is not the command's.
TEST(TemporaryFilesOnPosix, ReplacedFileGoesLinksAndFilesWithOtherNamesStay) {
  TempDirectory dir;
  PosixHostFiles host;
  ListedDrives drives;
  Display display;
  Console console{display};
  ChannelFileStore files(host, drives, console, dir.path());
  dir.write("TEMPOR.FIL", "mine");
  files.expectTemporaryFile("TEMPOR.FIL");
  dir.write("TEMPOR.NEW", "report");
  // The rename leaves the name as it was but puts a different file behind it, so comparing names
  // alone could not tell that the command made a new one.
  std::filesystem::rename(dir.file("TEMPOR.NEW"), dir.file("TEMPOR.FIL"));
  files.removeTemporaryFiles();
  EXPECT_FALSE(std::filesystem::exists(dir.file("TEMPOR.FIL")));

  dir.write("precious.txt", "precious");
  files.expectTemporaryFile("TEMPOR.FIL");
  // The link is made after the expectation, so it is new under that name, and still neither the
  // link nor the file it leads to may be removed.
  std::filesystem::create_symlink("precious.txt", dir.file("TEMPOR.FIL"));
  files.removeTemporaryFiles();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("TEMPOR.FIL")));
  EXPECT_EQ(dir.read("precious.txt"), "precious");

  std::filesystem::remove(dir.file("TEMPOR.FIL"));
  files.expectTemporaryFile("TEMPOR.FIL");
  dir.write("TEMPOR.FIL", "report");
  // The report is new and would be removed, but its second name shows that it is not the command's
  // alone.
  std::filesystem::create_hard_link(dir.file("TEMPOR.FIL"), dir.file("other.name"));
  files.removeTemporaryFiles();
  EXPECT_EQ(dir.read("TEMPOR.FIL"), "report");
}

}  // namespace
}  // namespace vs::testing
