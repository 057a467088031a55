// LASTVOL.POS: its exact form, a table of damaged files that are all
// refused (and only mean starting at the first image), where a drive starts
// again, and saving it as a whole on a real folder.

#include "platform/files/stack_position_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "temp_host_directory.h"

namespace vs {
namespace {

using testing::SmallTmpfs;
using testing::TempDirectory;

// Carries positions in image stacks through every stage: SavedPositions to text and back, text to
// a store and back, and a loaded entry to the place where a drive resumes. sample() and
// kSampleText are the same positions as a value and as bytes, and the text and store tests both
// measure against them, so a change to one needs the same change in the other. A loaded entry is
// looked up by drive letter with of(), and resumePosition() then weighs it against the stack the
// drive has now. The store tests work on real files in a temporary folder, apart from the last,
// which keeps its bytes in memory.
const std::string kHash = "5e1c0d4f9a7b3c21";

// Drive A carries the bytes that are hard to write down: a blank and a backslash in the folder, a
// line feed and a byte above 0x7F in the image name. Drive B covers the other kind of stack and
// the empty state, where index and name stay at 0 and "".
SavedPositions sample() {
  SavedPositions p;
  p.number = "00000000004";
  p.drives.push_back({'A', StackKind::Folder, "/srv/floppy set\\1", false, 3, "disk\n004\xE9.img"});
  p.drives.push_back({'B', StackKind::List, kHash, true, 0, ""});
  return p;
}

// Blanks part the fields and line feeds part the lines, so neither may stand raw inside a path or
// name: the blank in "floppy set" becomes \x20, the backslash \x5C, the line feed \x0A and the
// byte E9 \xE9. The doubled backslashes here are C++ spelling; the file holds one.
const std::string kSampleText =
    "VOLSTAMP LASTVOL.POS 1\n"
    "number 00000000004\n"
    "A folder /srv/floppy\\x20set\\x5C1 image 3 disk\\x0A004\\xE9.img\n"
    "B list 5e1c0d4f9a7b3c21 empty\n"
    "end\n";

// Compares field by field, so a failure names the field that differs.
void expectSame(const SavedPositions& a, const SavedPositions& b) {
  EXPECT_EQ(a.number, b.number);
  // The sizes must agree before the loop, which indexes both vectors by the length of the first.
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(a.drives.size(), b.drives.size());
  for (std::size_t i = 0; i < a.drives.size(); ++i) {
    const auto &x = a.drives[i], &y = b.drives[i];
    EXPECT_EQ(x.drive, y.drive);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.identity, y.identity);
    EXPECT_EQ(x.empty, y.empty);
    EXPECT_EQ(x.index, y.index);
    EXPECT_EQ(x.name, y.name);
  }
}

TEST(PositionText, ExactFormAndBackAgain) {
  EXPECT_EQ(formatPositions(sample()), kSampleText);
  SavedPositions back;
  std::string why;
  ASSERT_TRUE(parsePositions(kSampleText, back, why)) << why;
  expectSame(back, sample());

  SavedPositions bare;  // no number, no stack drive
  EXPECT_EQ(formatPositions(bare), "VOLSTAMP LASTVOL.POS 1\nend\n");
  // back still holds the sample from above, so this passes only if parsing clears what was there
  // before it fills in the new positions.
  ASSERT_TRUE(parsePositions(formatPositions(bare), back, why)) << why;
  expectSame(back, bare);
}

TEST(PositionText, DamagedFilesAreRefusedWhole) {
  const std::string head = "VOLSTAMP LASTVOL.POS 1\n";
  const std::string driveA = "A folder /f image 0 a.img\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The form has one spelling for each value, so near misses are refused too: \x0a where the
  // writer puts \x0A, \x41 for a plain A, index 01 for 1. Image names follow the kind of stack: a
  // bare file name for a folder, an absolute path for a list. In the last case the folder name
  // alone is as long as the limit, so the text around it takes the file over.
  const Case cases[] = {
      {"empty", ""},
      {"only the first line", head},
      {"another version", "VOLSTAMP LASTVOL.POS 2\nend\n"},
      {"another file", "0B 00 30 30\nend\n"},
      {"no line end at the end", head + "end"},
      {"cut inside a drive line", head + "A folder /f ima"},
      {"carriage returns", "VOLSTAMP LASTVOL.POS 1\r\nend\r\n"},
      {"a byte after end", head + "end\nx"},
      {"a line after end", head + "end\n" + driveA},
      {"an empty line", head + "\n" + driveA + "end\n"},
      {"drive C", head + "C folder /f empty\nend\n"},
      {"lower-case drive", head + "a folder /f empty\nend\n"},
      {"drive A twice", head + driveA + driveA + "end\n"},
      {"unknown kind", head + "A tape /f empty\nend\n"},
      {"relative folder", head + "A folder f empty\nend\n"},
      {"list hash too short", head + "A list 5e1c0d4f9a7b3c2 empty\nend\n"},
      {"list hash in upper case", head + "A list 5E1C0D4F9A7B3C21 empty\nend\n"},
      {"index with a leading zero", head + "A folder /f image 01 a.img\nend\n"},
      {"index of ten digits", head + "A folder /f image 1234567890 a.img\nend\n"},
      {"negative index", head + "A folder /f image -1 a.img\nend\n"},
      {"image without a name", head + "A folder /f image 0\nend\n"},
      {"empty with a name", head + "A folder /f empty a.img\nend\n"},
      {"a folder image name with a slash", head + "A folder /f image 0 ../a.img\nend\n"},
      {"a folder image name ..", head + "A folder /f image 0 ..\nend\n"},
      {"a list image that is no absolute path", head + "A list " + kHash + " image 0 a.img\nend\n"},
      {"two blanks", head + "A folder  /f empty\nend\n"},
      {"a blank at the end", head + "A folder /f empty \nend\n"},
      {"a raw tab", head + "A folder /f\tg empty\nend\n"},
      {"a raw byte from 0x80 up", head + "A folder /f\xE9 empty\nend\n"},
      {"a raw NUL", head + std::string("A folder /f\0 empty\nend\n", 22)},
      {"escape in lower-case hex", head + "A folder /f\\x0a empty\nend\n"},
      {"escape of a byte that needs none", head + "A folder /f\\x41 empty\nend\n"},
      {"escaped NUL", head + "A folder /f\\x00 empty\nend\n"},
      {"escape cut short", head + "A folder /f\\x2 empty\nend\n"},
      {"a lone backslash", head + "A folder /f\\ empty\nend\n"},
      {"number of twelve digits", head + "number 000000000001\nend\n"},
      {"number line without a number", head + "number \nend\n"},
      {"number after the drives", head + driveA + "number 00000000001\nend\n"},
      {"an unknown line", head + "colour blue\nend\n"},
      {"longer than the limit", head + "A folder /" + std::string(kPositionFileLimit, 'f') + " empty\nend\n"},
  };
  for (const auto& c : cases) {
    // Starts out filled, so that the check below shows a refusal emptying it rather than just
    // leaving it alone.
    SavedPositions out = sample();
    std::string why;
    EXPECT_FALSE(parsePositions(c.bytes, out, why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    EXPECT_TRUE(out.drives.empty() && out.number.empty()) << c.name << ": nothing of it is kept";

    // The same bytes through a store. Even the empty ones must come back as Unusable: Missing is
    // kept for a store that holds nothing yet.
    MemoryStackPositionStore store;
    store.bytes = c.bytes;
    const PositionLoad load = store.load();
    EXPECT_EQ(load.state, PositionLoadState::Unusable) << c.name;
    const ImageStack stack = ImageStack::ofFolderNames("/f", {"a.img", "b.img"});
    // The refused load has no entry for drive A, so the drive starts at the first of its two
    // images.
    EXPECT_EQ(resumePosition(stack, load.positions.of('A')), StackPosition::first(2)) << c.name;
  }
}

TEST(ResumePosition, TheSavedImageOfTheSameStackElseTheFirst) {
  const ImageStack folder = ImageStack::ofFolderNames("/f", {"d1.img", "d2.img", "d3.img", "d10.img"});
  const ImageStack other = ImageStack::ofFolderNames("/g", {"d1.img", "d2.img", "d3.img", "d10.img"});
  // at(4, 2) is place 2 of 4 counted from 0, so the name saved with it is d3.img.
  SavedDrivePosition at3 = savedPositionOf('A', folder, StackPosition::at(4, 2));
  EXPECT_EQ(at3.name, "d3.img");
  EXPECT_EQ(at3.identity, "/f");
  // The index now points at d1.img while the name still says d3.img. The name wins, and the drive
  // resumes at 2.
  SavedDrivePosition stale = at3;
  stale.index = 0;  // the folder gained images in front since
  // Here the index 2 is still in range, but no image is called d4.img. An index without its name
  // is not enough, so the drive starts at the first.
  SavedDrivePosition gone = at3;
  gone.name = "d4.img";
  SavedDrivePosition wrongKind = at3;
  wrongKind.kind = StackKind::List;
  // A stack that ran out is saved with the empty mark and no name, and it must not begin anew at
  // the next start.
  const SavedDrivePosition empty = savedPositionOf('A', folder, StackPosition::emptyAfter(4));
  EXPECT_TRUE(empty.empty);
  EXPECT_EQ(empty.name, "");

  struct Case {
    const char* name;
    // The cases refer to the stacks and saved entries above instead of copying them, so those
    // locals have to be complete before the table is built.
    const ImageStack& stack;
    const SavedDrivePosition* saved;
    StackPosition expected;
  };
  const ImageStack none = ImageStack::ofFolderNames("/f", {});
  const Case cases[] = {
      {"nothing saved", folder, nullptr, StackPosition::first(4)},
      {"the saved image", folder, &at3, StackPosition::at(4, 2)},
      {"found by name when the index is stale", folder, &stale, StackPosition::at(4, 2)},
      {"the name is gone", folder, &gone, StackPosition::first(4)},
      {"another folder", other, &at3, StackPosition::first(4)},
      {"another kind of stack", folder, &wrongKind, StackPosition::first(4)},
      {"saved empty stays empty", folder, &empty, StackPosition::emptyAfter(4)},
      {"an empty stack", none, &at3, StackPosition::first(0)},
  };
  for (const auto& c : cases) EXPECT_EQ(resumePosition(c.stack, c.saved), c.expected) << c.name;
}

TEST(ResumePosition, AListIsKnownByItsPathsInOrder) {
  TempDirectory dir;
  dir.write("a.img", "");
  dir.write("b.img", "");
  // The same two files in both orders. Position 1 is b.img in ab but a.img in ba, so an index
  // carried from one list to the other would mean a different disk.
  ImageStack ab, ba;
  ASSERT_TRUE(listStack({dir.file("a.img"), dir.file("b.img")}, ab).ok());
  ASSERT_TRUE(listStack({dir.file("b.img"), dir.file("a.img")}, ba).ok());
  SavedPositions saved;
  saved.drives.push_back(savedPositionOf('B', ab, StackPosition::at(2, 1)));
  SavedPositions back;
  std::string why;
  // Goes through the text form, so that the identity of the list is shown to survive writing and
  // parsing as well.
  ASSERT_TRUE(parsePositions(formatPositions(saved), back, why)) << why;
  EXPECT_EQ(resumePosition(ab, back.of('B')), StackPosition::at(2, 1));
  EXPECT_EQ(resumePosition(ba, back.of('B')), StackPosition::first(2));
  EXPECT_EQ(back.of('A'), nullptr);
}

// True when no name directly in the folder contains ".new-", the mark of a save's temporary file.
// Asked after saves that worked and after refused ones, since neither may leave one behind.
bool noTemporariesIn(const TempDirectory& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().find(".new-") != std::string::npos) return false;
  return true;
}

TEST(PositionFile, SavedWholeAndLoadedBack) {
  TempDirectory dir;
  FileStackPositionStore store(dir.file(kPositionFileName));
  EXPECT_EQ(store.load().state, PositionLoadState::Missing);
  ASSERT_TRUE(store.save(sample()).ok());
  EXPECT_EQ(dir.read(kPositionFileName), kSampleText);
  const PositionLoad load = store.load();
  ASSERT_EQ(load.state, PositionLoadState::Loaded) << load.why;
  expectSame(load.positions, sample());

  // The second save meets a file already there, so it covers replacing where the first covered
  // creating.
  SavedPositions next = sample();
  next.number = "00000000005";
  ASSERT_TRUE(store.save(next).ok());
  EXPECT_EQ(store.load().positions.number, "00000000005");
  EXPECT_TRUE(noTemporariesIn(dir));

  // Cut off inside a drive line, with neither a line end nor the end line.
  dir.write(kPositionFileName, "VOLSTAMP LASTVOL.POS 1\nA fol");
  const PositionLoad damaged = store.load();
  EXPECT_EQ(damaged.state, PositionLoadState::Unusable);
  EXPECT_NE(damaged.why.find("damaged"), std::string::npos) << damaged.why;
}

TEST(PositionFile, ANewFileHasTheModeOfAnyNewFileWhateverWasThere) {
  // The file is made anew: the mode of the one it replaces (a planted
  // setuid, setgid or world-writable file) is not taken over.
  TempDirectory dir;
  FileStackPositionStore store(dir.file(kPositionFileName));
  // With this mask a new file asked for with 0666 gets 0640, the mode expected below. The mask
  // belongs to the whole process, so the old one is kept to be put back.
  const mode_t saved = ::umask(027);
  // 0 stands for no file at all. The other modes all let the owner write, because a file without
  // write permission would be refused, as the next test shows.
  for (const mode_t found : {0u, 06777u, 01666u, 0640u, 0600u}) {
    SCOPED_TRACE(found);
    std::filesystem::remove(dir.file(kPositionFileName));
    if (found != 0) {
      dir.write(kPositionFileName, "planted");
      dir.setMode(kPositionFileName, found);
    }
    ASSERT_TRUE(store.save(sample()).ok());
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(kPositionFileName).c_str(), &st), 0);
    // The mask 07777 takes in setuid, setgid and sticky, so a bit carried over from 06777 or 01666
    // would show here and not just the nine permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  ::umask(saved);
}

TEST(PositionFile, RefusesWhatItMustNotWrite) {
  TempDirectory dir;
  const std::string path = dir.file(kPositionFileName);
  FileStackPositionStore store(path);
  // The target is a relative name, which the system resolves from the folder of the link, so
  // "target" means the file beside it.
  auto linkTo = [&](const char* target) { ASSERT_EQ(::symlink(target, path.c_str()), 0); };
  auto linkStays = [&](const char* target) { EXPECT_EQ(std::filesystem::read_symlink(path), target); };
  struct Case {
    const char* name;
    std::function<void()> make;
    int error;
    std::function<void()> unchanged;
  };
  // Each case gives what to put at the path, the error the save must return, and a check that what
  // was put there is still the same afterwards. For the links that means the link itself too: a
  // save that renamed a new file over it would leave the target whole but lose the link.
  const Case cases[] = {
      {"a link to a file",
       [&] {
         dir.write("target", "kept");
         linkTo("target");
       },
       ELOOP,
       [&] {
         linkStays("target");
         EXPECT_EQ(dir.read("target"), "kept");
       }},
      {"a dangling link", [&] { linkTo("nowhere"); }, ELOOP, [&] { linkStays("nowhere"); }},
      {"a read-only file",
       [&] {
         dir.write(kPositionFileName, "kept");
         dir.setMode(kPositionFileName, 0444);
       },
       EACCES, [&] { EXPECT_EQ(dir.read(kPositionFileName), "kept"); }},
      {"a folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }, EISDIR,
       [&] { EXPECT_TRUE(std::filesystem::is_directory(path)); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, EINVAL,
       [&] { EXPECT_TRUE(std::filesystem::is_fifo(path)); }},
      {"a read-only folder", [&] { dir.setMode(".", 0555); }, EACCES,
       [&] { EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears away what the case before left at the path. For a link this removes the link and not
    // its target.
    std::filesystem::remove_all(path);
    dir.setMode(".", 0755);
    c.make();
    const FileOutcome saved = store.save(sample());
    EXPECT_EQ(saved.error, c.error);
    EXPECT_FALSE(saved.why.empty());
    EXPECT_NE(store.load().state, PositionLoadState::Loaded) << "never read through it either";
    // The folder may have been made read-only by the case. It has to be writable again before the
    // next round can remove and create things in it.
    dir.setMode(".", 0755);
    c.unchanged();
    EXPECT_TRUE(noTemporariesIn(dir));
  }
}

TEST(PositionFile, ReplacesAFileWithOtherNamesWithoutTouchingThem) {
  TempDirectory dir;
  dir.write(kPositionFileName, "old");
  // Two names for one file. Writing into it in place would change "other" as well; putting a new
  // file under the first name leaves the old contents to the second.
  ASSERT_EQ(::link(dir.file(kPositionFileName).c_str(), dir.file("other").c_str()), 0);
  FileStackPositionStore store(dir.file(kPositionFileName));
  ASSERT_TRUE(store.save(sample()).ok());
  EXPECT_EQ(dir.read(kPositionFileName), kSampleText);
  EXPECT_EQ(dir.read("other"), "old");
}

TEST(PositionFile, AFullDiskKeepsTheOldFile) {
  SmallTmpfs disk{64 * 1024};
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  FileStackPositionStore store(disk.directory().file(kPositionFileName));
  // This save has to come before the filler, so that there is an old file to lose when the next
  // one finds no room.
  ASSERT_TRUE(store.save(sample()).ok());
  disk.fill("FILLER");
  SavedPositions next = sample();
  next.number = "00000000005";
  const FileOutcome saved = store.save(next);
  EXPECT_EQ(saved.error, ENOSPC) << saved.why;
  EXPECT_EQ(disk.directory().read(kPositionFileName), kSampleText) << "the old file whole";
  EXPECT_TRUE(noTemporariesIn(disk.directory()));
}

TEST(PositionFile, TheMemoryStoreKeepsTheSameForm) {
  MemoryStackPositionStore store;
  EXPECT_EQ(store.load().state, PositionLoadState::Missing);
  ASSERT_TRUE(store.save(sample()).ok());
  EXPECT_EQ(store.bytes, kSampleText);
  SavedPositions odd;
  // Everything but the drive letter is in order, so the letter C alone brings the EINVAL. The
  // parser refuses such a line, and the store must not take what it could not load again.
  odd.drives.push_back({'C', StackKind::Folder, "/f", true, 0, ""});
  EXPECT_EQ(store.save(odd).error, EINVAL) << "nothing the next start would refuse";
  EXPECT_EQ(store.bytes, kSampleText);
  // With a refusal set, even the valid sample is turned down with exactly that error, which lets a
  // test play a file that cannot be written.
  store.refusal = {EACCES, "read-only (its mode has no write bit)"};
  EXPECT_EQ(store.save(sample()).error, EACCES);
}

}  // namespace
}  // namespace vs
