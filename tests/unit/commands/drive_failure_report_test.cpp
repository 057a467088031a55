/*
 * Checks the wording shown when a drive cannot be used. The small builders make up DriveFacts by
 * hand, so no disk or device is needed, and an errno or a DiskTrouble becomes the DiskFailure that
 * goes with them into reportDriveFailure. The report that comes back holds the cause in full, the
 * rows that fit the given layout, and the error and access from which dosErrorMessage makes DOS's
 * line. The tests compare these texts word for word and measure them against the one-row and the
 * three-row layout. Only the last test calls lookUpDriveFacts, and it changes USER and LOGNAME for
 * that and puts them back.
 */
#include "platform/commands/drive_failure_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vs {
namespace {

// A path of nullopt stands for a drive that was given an empty value, which the table expects to
// read "stands for nothing". The user is fixed here so that the "permission denied for user u"
// texts do not depend on who runs the tests.
DriveFacts factsOf(char letter, DriveSource source, std::optional<std::string> path, bool isBlock = false) {
  DriveFacts facts;
  facts.letter = letter;
  facts.origin.source = source;
  facts.origin.fromProgram = true;
  facts.path = std::move(path);
  facts.isBlockDevice = isBlock;
  facts.user = "user u";
  return facts;
}

// The source matters as much as the path: a missing Found drive is reported as "gone
// (unplugged?)", while a missing Environment one is reported through the variable that names it.
DriveFacts device(const std::string& path = "/dev/sdb") { return factsOf('A', DriveSource::Found, path, true); }
DriveFacts image(const std::string& path = "/home/u/disk.img") {
  return factsOf('A', DriveSource::Environment, path);
}
// Facts are taken and returned by value, so these helpers nest, as in withMount(device(),
// "/media/u/DISK"), and no case can change the facts of another.
DriveFacts withMount(DriveFacts facts, std::string mountPoint) {
  facts.mountPoints.push_back(std::move(mountPoint));
  return facts;
}
// An image number of 0 together with a count is how the cases describe a stack that has run out: 0
// of 200 is expected to give "all 200 images done". A number such as 3 of 200 is a stack with an
// image in the drive.
DriveFacts inStack(DriveFacts facts, std::size_t image, std::size_t count) {
  facts.origin.holdsStack = true;
  facts.origin.stackImage = image;
  facts.origin.stackCount = count;
  return facts;
}

// A folder and a FIFO fail with the same NotADisk trouble; this flag is what lets the report say
// "a folder, not an image" for the one and "not an image or a block device" for the other.
DriveFacts aFolder(DriveFacts facts) {
  facts.isFolder = true;
  return facts;
}

// The step defaults to Open because most cases fail there. Mind the order: failureForErrno takes
// isDefault before the step, the reverse of this helper.
DiskFailure errnoFailure(int error, DiskStep step = DiskStep::Open, bool isDefault = false) {
  return failureForErrno(error, isDefault, step);
}

struct Case {
  const char* what;
  DriveFacts facts;
  // What the program was doing with the drive as a whole. The report may name the other access
  // when the failing step calls for it.
  DiskAccess access;
  std::optional<DiskFailure> disk;  // else the plain failure of `number`
  // Read only when `disk` is empty; the rows that have a disk failure put 0 here.
  int number;
  std::string cause;
  std::string message;
};

// What each failure says: the cause line, then DOS's message.
TEST(DriveFailureReport, TheCauseAndDosMessageOfEachFailure) {
  using A = DiskAccess;
  using S = DiskStep;
  using T = DiskTrouble;
  // One errno can need several sentences: ENOENT reads differently for a default drive, a
  // variable, a found device and an image from a stack, so a new source needs its own row. In the
  // last row the control bytes must come out as visible text, byte 1b as the four characters \x1b.
  // Its path literal is split before the "c" because a hex escape would otherwise take that letter
  // in as another digit.
  const Case cases[] = {
      {"no drive configured", factsOf('A', DriveSource::Default, "/dev/fd0"), A::Writing,
       errnoFailure(ENOENT, S::Open, true), 0,
       "Drive A: /dev/fd0 does not exist; set VOLSTAMP_DRIVE_A or run volstamp --drives",
       "Invalid drive specification"},
      {"no drive B configured", factsOf('B', DriveSource::Default, "/dev/fd1"), A::Reading,
       errnoFailure(ENOENT, S::Open, true), 0,
       "Drive B: /dev/fd1 does not exist; set VOLSTAMP_DRIVE_B or run volstamp --drives",
       "Invalid drive specification"},
      {"image named in the environment, missing", image(), A::Writing, errnoFailure(ENOENT), 0,
       "VOLSTAMP_DRIVE_A names /home/u/disk.img, which does not exist", "Not ready writing drive A"},
      {"image named on the command line, missing", factsOf('B', DriveSource::CommandLine, "/x/b.img"), A::Reading,
       errnoFailure(ENOTDIR), 0, "Drive B is /x/b.img (-b), which does not exist", "Not ready reading drive B"},
      {"found drive unplugged", device(), A::Writing, errnoFailure(ENOENT), 0,
       "Drive A is /dev/sdb, which is gone (unplugged?): run volstamp --drives", "Not ready writing drive A"},
      {"stack image deleted", inStack(factsOf('A', DriveSource::CommandLine, "/x/d3.img"), 3, 200), A::Writing,
       errnoFailure(ENOENT), 0, "The image in drive A, /x/d3.img, does not exist any more",
       "Not ready writing drive A"},
      {"stack run out", inStack(factsOf('A', DriveSource::CommandLine, "/x"), 0, 200), A::Writing,
       diskFailure(T::StackEmpty), 0,
       "Drive A is empty, all 200 images done: answer F, then Shift+F4 puts one back",
       "Not ready writing drive A"},
      {"mounted", withMount(device(), "/media/u/DISK"), A::Writing, errnoFailure(EBUSY), 0,
       "/dev/sdb is mounted on /media/u/DISK: run udisksctl unmount -b /dev/sdb",
       "Sharing violation writing drive A"},
      {"held by another program", device(), A::Writing, errnoFailure(EBUSY), 0,
       "/dev/sdb is in use by another program", "Sharing violation writing drive A"},
      {"no permission to write the device", device(), A::Writing, errnoFailure(EACCES), 0,
       "/dev/sdb: permission denied for user u: see Permissions in volstamp(1)", "General failure writing drive A"},
      {"no permission to read the device", device(), A::Reading, errnoFailure(EPERM), 0,
       "/dev/sdb: permission denied for user u: see Permissions in volstamp(1)", "General failure reading drive A"},
      {"no permission to an image", image(), A::Writing, errnoFailure(EACCES), 0,
       "/home/u/disk.img: permission denied for user u", "General failure writing drive A"},
      {"no disk", device(), A::Reading, errnoFailure(ENOMEDIUM), 0, "/dev/sdb: no disk in the drive",
       "Not ready reading drive A"},
      {"no disk, of size 0", device(), A::Writing, diskFailure(T::NoDisk), 0, "/dev/sdb: no disk in the drive",
       "Not ready writing drive A"},
      {"locked by a writer", image(), A::Reading, diskFailure(T::Locked), 0,
       "/home/u/disk.img is locked by a program writing it", "Lock violation reading drive A"},
      {"locked by another program", image(), A::Writing, diskFailure(T::Locked), 0,
       "/home/u/disk.img is locked by another program", "Lock violation writing drive A"},
      {"image without write bits", image(), A::Writing, diskFailure(T::WriteBits), 0,
       "/home/u/disk.img has no write bits (chmod u+w)", "Write protect error writing drive A"},
      {"write-protected disk", device(), A::Writing, diskFailure(T::ReadOnly), 0,
       "/dev/sdb is read-only: is the disk's write-protect tab set?", "Write protect error writing drive A"},
      {"image on a read-only file system", image(), A::Writing, errnoFailure(EROFS), 0,
       "/home/u/disk.img is on a file system mounted read-only", "Write protect error writing drive A"},
      {"unplugged device node", device(), A::Reading, errnoFailure(ENODEV), 0,
       "/dev/sdb: no such device (is the drive plugged in?); run volstamp --drives", "Invalid drive specification"},
      {"a read error while labeling", device(), A::Writing, errnoFailure(EIO, S::Read), 0,
       "/dev/sdb: Input/output error while reading (a damaged disk?)", "General failure reading drive A"},
      {"a flush error", device(), A::Writing, errnoFailure(EIO, S::Flush), 0,
       "/dev/sdb: Input/output error while writing it out (a damaged disk?)", "General failure writing drive A"},
      {"read back differs", device(), A::Writing, diskFailure(T::Mismatch, S::Verify), 0,
       "/dev/sdb: the label read back differs (a worn disk?)", "Data error writing drive A"},
      {"disk ends early", image(), A::Writing, diskFailure(T::EndsEarly, S::Read), 0,
       "/home/u/disk.img is shorter than its file system says", "Sector not found reading drive A"},
      {"wrong medium", device(), A::Reading, errnoFailure(EMEDIUMTYPE), 0,
       "/dev/sdb: the drive cannot read this kind of disk", "Unknown media type reading drive A"},
      {"a folder, by hand", aFolder(factsOf('A', DriveSource::Environment, "/home/u/floppies")), A::Writing,
       diskFailure(T::NotADisk), 0, "VOLSTAMP_DRIVE_A names /home/u/floppies, a folder, not an image",
       "Invalid drive specification"},
      {"a FIFO", factsOf('A', DriveSource::CommandLine, "/tmp/fifo"), A::Reading, diskFailure(T::NotADisk), 0,
       "Drive A is /tmp/fifo (-a), not an image or a block device", "Invalid drive specification"},
      {"empty variable", factsOf('B', DriveSource::Environment, std::nullopt), A::Reading, std::nullopt,
       err::DeviceUnavailable, "Drive B stands for nothing: VOLSTAMP_DRIVE_B is empty", "Invalid drive specification"},
      {"empty option", factsOf('A', DriveSource::CommandLine, std::nullopt), A::Writing, std::nullopt,
       err::DeviceUnavailable, "Drive A stands for nothing: -a was given an empty PATH",
       "Invalid drive specification"},
      {"not a FAT disk", image(), A::Reading, std::nullopt, err::DiskMediaError,
       "/home/u/disk.img holds no FAT file system: is it formatted?", "General failure reading drive A"},
      {"hostile names are shown harmless", withMount(device("/dev/sd\x1b" "c"), "/m\x07\x9b"), A::Writing,
       errnoFailure(EBUSY), 0, "/dev/sd\\x1bc is mounted on /m\\x07\\x9b: run udisksctl unmount -b /dev/sd\\x1bc",
       "Sharing violation writing drive A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Stands in for a failure that carries no disk details. The fourth argument below is then
    // null, and the report has only the error number and the facts to go by.
    const Failure plain{c.disk ? c.disk->number : c.number};
    const auto report =
        reportDriveFailure(c.facts, c.access, c.disk ? *c.disk : plain, c.disk ? &*c.disk : nullptr, kVolLayout);
    // A missing report must end the test here, since the lines below dereference it.
    ASSERT_TRUE(report);
    EXPECT_EQ(report->cause, c.cause);
    // The message is built from the report's own error and access, not from the case's. Labeling
    // that hits EIO in the Read step goes in as Writing and must come out as "General failure
    // reading drive A".
    EXPECT_EQ(dosErrorMessage(report->error, report->access, c.facts.letter), c.message);
    EXPECT_LE(report->cause.size(), kVolLayout.width);

    // LABEL.COM's rows are 61 columns wide: the same words in two rows.
    const auto rows =
        reportDriveFailure(c.facts, c.access, c.disk ? *c.disk : plain, c.disk ? &*c.disk : nullptr, kLabelCommandLayout);
    ASSERT_TRUE(rows);
    const std::size_t lineEnd = rows->cause.find("\r\n");
    // Searches for a second line break, which must not exist. With no first break the search
    // starts at npos and finds nothing; adding 2 to npos would wrap round to 1 and search the text
    // again.
    EXPECT_EQ(rows->cause.find("\r\n", lineEnd == std::string::npos ? lineEnd : lineEnd + 2), std::string::npos);
    EXPECT_LE(rows->cause.substr(0, lineEnd).size(), kLabelCommandLayout.width) << rows->cause;
    if (lineEnd != std::string::npos) {
      EXPECT_LE(rows->cause.size() - lineEnd - 2, kLabelCommandLayout.width) << rows->cause;
      // The break may only take the place of a single blank: joining the two rows with one must
      // give the one-row cause back, with no word lost or changed.
      EXPECT_EQ(rows->cause.substr(0, lineEnd) + " " + rows->cause.substr(lineEnd + 2), c.cause);
    } else {
      EXPECT_EQ(rows->cause, c.cause);
    }
  }
}

// Two rows break where the sentence does, after a comma, colon or semicolon
// that leaves the rest a row; else after a blank.
TEST(DriveFailureReport, LabelCommandRowsBreakBetweenClauses) {
  // The whole sentence has 79 characters. Broken after the semicolon it makes rows of 33 and 45,
  // both within 61, so the clause break wins over filling the first row with as many words as fit.
  const DiskFailure missing = errnoFailure(ENOENT, DiskStep::Open, true);
  const auto report = reportDriveFailure(factsOf('A', DriveSource::Default, "/dev/fd0"), DiskAccess::Writing, missing,
                                         &missing, kLabelCommandLayout);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->cause, "Drive A: /dev/fd0 does not exist;\r\nset VOLSTAMP_DRIVE_A or run volstamp --drives");
  // A path too long for two rows is cut.
  const std::string deep = "/home/u/" + std::string(200, 'd') + "/disk.img";
  // The path alone has 217 characters, far more than a row. The cut has to fall inside it, so that
  // the file name and the clause after the comma both survive.
  const DiskFailure gone = errnoFailure(ENOENT);
  const auto cut = reportDriveFailure(image(deep), DiskAccess::Writing, gone, &gone, kLabelCommandLayout);
  ASSERT_TRUE(cut);
  const std::size_t lineEnd = cut->cause.find("\r\n");
  // Without a break the subtraction below would work on npos and compare a meaningless size, so
  // the test stops here.
  ASSERT_NE(lineEnd, std::string::npos) << cut->cause;
  // The position of the break is also the length of the first row; the second row is what remains
  // after the two characters of the break.
  EXPECT_LE(lineEnd, kLabelCommandLayout.width);
  EXPECT_LE(cut->cause.size() - lineEnd - 2, kLabelCommandLayout.width) << cut->cause;
  EXPECT_NE(cut->cause.find("ddd/disk.img,\r\nwhich does not exist"), std::string::npos) << cut->cause;
}

// A label write that failed once it had begun says what it left: put back
// as it was, or damaged.
TEST(DriveFailureReport, AFailedLabelWriteSaysWhatItLeft) {
  // The hint in brackets stays only where the row has room. The Mismatch row with "(a worn
  // disk?);" is exactly 61 columns wide, while the Flush row with "(a damaged disk?);" would be
  // 76, so the hint is expected to be dropped there and the outcome kept.
  const struct {
    DiskLeft left;
    DiskFailure failure;
    const char* cause;
  } cases[] = {
      {DiskLeft::PutBack, errnoFailure(EIO, DiskStep::Flush),
       "/home/u/disk.img: Input/output error while writing it out;\r\nleft as it was"},
      {DiskLeft::Damaged, errnoFailure(EIO, DiskStep::Write),
       "/home/u/disk.img: Input/output error while writing;\r\nthe disk is damaged: label it again"},
      {DiskLeft::PutBack, diskFailure(DiskTrouble::Mismatch, DiskStep::Verify),
       "/home/u/disk.img: the label read back differs (a worn disk?);\r\nleft as it was"},
  };
  // Each case is copied because the array is const and `left` still has to be set on its failure,
  // which failureForErrno and diskFailure are not told about.
  for (auto c : cases) {
    c.failure.left = c.left;
    const auto report = reportDriveFailure(image(), DiskAccess::Writing, c.failure, &c.failure, kLabelCommandLayout);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->cause, c.cause);
  }
}

// An empty result is a normal answer: these numbers do not come from the drive, so there is no
// cause to show for them. Callers have to test the report before using it.
TEST(DriveFailureReport, FailuresThatAreNotTheDrivesHaveNoReport) {
  for (int number : {err::TooManyFiles, err::DiskFull, err::BadFileName, err::OutOfMemory})
    EXPECT_FALSE(reportDriveFailure(image(), DiskAccess::Writing, Failure{number}, nullptr, kVolLayout)) << number;
}

// A long path is cut in the middle so that the line keeps to one row of the
// screen; the end of the path, which names the file, stays longer.
TEST(DriveFailureReport, LongPathsAreCutToFitOneRow) {
  const std::string folder = "/home/u/" + std::string(80, 'f');
  const DiskFailure missing = errnoFailure(ENOENT), busy = errnoFailure(EBUSY);
  const auto report =
      reportDriveFailure(image(folder + "/disk0042.img"), DiskAccess::Writing, missing, &missing, kVolLayout);
  ASSERT_TRUE(report);
  // Equal, not just within the width: the cut gives up no more of the path than it must.
  EXPECT_EQ(report->cause.size(), kVolLayout.width);
  // rfind with position 0 can match only at the start, so this asks whether the text begins with
  // these words.
  EXPECT_EQ(report->cause.rfind("VOLSTAMP_DRIVE_A names /home/", 0), 0u) << report->cause;
  EXPECT_NE(report->cause.find("..."), std::string::npos) << report->cause;
  EXPECT_NE(report->cause.find("ffff/disk0042.img, which does not exist"), std::string::npos) << report->cause;

  // Two paths share the cut, each keeping its name; the command to run is
  // left whole, and names the device itself rather than its link.
  const std::string byId = "/dev/disk/by-id/usb-TEAC_FD-05PUB_" + std::string(10, '0');
  // The link has 44 characters and the mount point 49. The unmount command with the whole link
  // takes 69, so it cannot share a row with either path, and the cause breaks once after "on" and
  // again after the mount point.
  DriveFacts linked = withMount(device(byId), "/media/u/" + std::string(40, 'm'));
  const auto mounted = reportDriveFailure(linked, DiskAccess::Writing, busy, &busy, kVolLayout);
  ASSERT_TRUE(mounted);
  EXPECT_EQ(mounted->cause.rfind("/dev/.../usb-TEAC_FD-05PUB_0000000000 is mounted on\r\n/media/u/mmm", 0), 0u)
      << mounted->cause;
  EXPECT_NE(mounted->cause.find("mmm:\r\nrun udisksctl unmount -b " + byId), std::string::npos)
      << "too long for a row: the rest in the next" << mounted->cause;
  // `cause` may run over several rows when it has to, but `lines` must keep to the layout, which
  // is a single row here.
  EXPECT_EQ(mounted->lines.find("\r\n"), std::string::npos) << "VOL's one row" << mounted->lines;
  // Once the device node is known the command shrinks from 69 characters to 33, and now it has to
  // appear whole within the single row.
  linked.deviceNode = "/dev/sdb";
  const auto node = reportDriveFailure(linked, DiskAccess::Writing, busy, &busy, kVolLayout);
  EXPECT_NE(node->lines.find("run udisksctl unmount -b /dev/sdb"), std::string::npos) << node->lines;
  EXPECT_EQ(node->lines.find("\r\n"), std::string::npos) << node->lines;

  // A text that fits exactly, 29 characters in 29 columns, is left alone.
  EXPECT_EQ(elideMiddle("/home/u/floppies/disk0042.img", 29), "/home/u/floppies/disk0042.img");
  // The three dots leave 17 of the 20 columns, shared as 5 for the start and 12 for the end, which
  // is just enough for "disk0042.img".
  EXPECT_EQ(elideMiddle("/home/u/floppies/disk0042.img", 20), "/home...disk0042.img");
  // Too narrow for the dots, so the text is simply cut off.
  EXPECT_EQ(elideMiddle("abcdef", 2), "ab");
  EXPECT_EQ(elidePath("/home/u/floppies/disk0042.img", 24), "/home/u...s/disk0042.img");
  // The file name comes first here: with its slash it takes 21 of the 26 columns and the dots 3,
  // which leaves 2 for the start. The split used at width 24, 7 for the start and 14 for the end,
  // shows that the start is shortened only when the name needs the room.
  EXPECT_EQ(elidePath("/home/u/floppies/a-very-long-name.img", 26), "/h.../a-very-long-name.img");
  // A name of 32 characters cannot be kept whole in 20 columns, so elidePath has to fall back to
  // the plain cut.
  EXPECT_EQ(elidePath("/a-very-long-name-of-an-image.img", 20), elideMiddle("/a-very-long-name-of-an-image.img", 20));
}

// What stands before the question keeps to its layout's rows, whatever the
// path or the user's name: on the disk view one row (DOS's message row),
// on the labeling screen three of 61 columns. It still names the device or
// image whole and says what to do.
TEST(DriveFailureReport, WhatIsSaidBeforeTheQuestionKeepsToItsRows) {
  // The folder has 68 characters, already wider than a row of the labeling screen before any file
  // name is added.
  const std::string longFolder = "/home/alexandria.librarian/archive/floppies/collection-1987/box-0042";
  const std::string byId = "/dev/disk/by-id/usb-TEAC_USB_Floppy_FD-05PUB_0123456789-0:0";
  DriveFacts mounted = withMount(device(byId), "/media/alexandria.librarian/FLOPPY DISK 0042");
  // With both a link and a node known, the report may name the drive by either one; the cases
  // below accept both, but the unmount command must use the short node.
  mounted.deviceNode = "/dev/sdb";
  DriveFacts userOf20 = device(byId);
  userOf20.deviceNode = "/dev/sdb";
  userOf20.user = "user alexandria.librar";
  DriveFacts userOf32 = image(longFolder + "/disk-0042.img");
  // A name this long may be cut: the case asks only for its first four letters, and for the file
  // name to remain readable beside it.
  userOf32.user = "user " + std::string(32, 'u');
  struct RowCase {
    const char* what;
    DriveFacts facts;
    DiskFailure failure;
    std::vector<std::string> named;  // whole in what is said, in every layout; "x|y": x or y
  };
  const RowCase cases[] = {
      {"missing image in a deep folder", image(longFolder + "/disk-0042.img"), errnoFailure(ENOENT),
       {"disk-0042.img", "does not exist"}},
      {"mounted, named by a long link", mounted, errnoFailure(EBUSY),
       {"usb-TEAC_USB_Floppy_FD-05PUB_0123456789-0:0 is|/dev/sdb is", "FLOPPY DISK 0042",
        "run udisksctl unmount -b /dev/sdb"}},
      {"permission denied, a user of 17 characters", userOf20, errnoFailure(EACCES),
       {"usb-TEAC_USB_Floppy_FD-05PUB_0123456789-0:0:|/dev/sdb:", "alexandria.librar", "volstamp(1)"}},
      {"permission denied, a user of 32 characters", userOf32, errnoFailure(EACCES),
       {"disk-0042.img", "permission denied for user uuuu"}},
      {"no write bits, deep folder", image(longFolder + "/disk-0042.img"), diskFailure(DiskTrouble::WriteBits),
       {"disk-0042.img", "chmod u+w"}},
      {"stack run out", inStack(factsOf('A', DriveSource::CommandLine, longFolder), 0, 10000),
       diskFailure(DiskTrouble::StackEmpty), {"answer F, then Shift+F4 puts one back"}},
  };
  // The same failures go through both layouts, since words that survive on three rows can still be
  // squeezed out of one.
  for (const CauseLayout layout : {kVolLayout, kLabelCommandLayout}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (layout.rows == 1 ? ", disk view" : ", labeling"));
      const auto report = reportDriveFailure(c.facts, DiskAccess::Writing, c.failure, &c.failure, layout);
      ASSERT_TRUE(report);
      std::vector<std::string> rows;
      // Splits the text at its line breaks. The last row is added before the loop ends, so a text
      // without a break gives one row, and a break at the very end would give an extra empty row
      // that counts against the limit.
      for (std::size_t at = 0;;) {
        const auto end = report->lines.find("\r\n", at);
        rows.push_back(report->lines.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
      }
      EXPECT_LE(rows.size(), layout.rows) << report->lines;
      // The rows are joined with blanks so that a phrase broken across two rows, such as "does not
      // exist", is still found.
      std::string flat;
      for (const auto& row : rows) {
        EXPECT_LE(row.size(), layout.width) << row;
        flat += (flat.empty() ? "" : " ") + row;
      }
      for (const auto& words : c.named) {
        const auto bar = words.find('|');
        // An entry without a bar is searched for whole, because substr then gets npos as its
        // length. The test of `bar` keeps the second search for entries that do offer an
        // alternative.
        const bool found = flat.find(words.substr(0, bar)) != std::string::npos ||
                           (bar != std::string::npos && flat.find(words.substr(bar + 1)) != std::string::npos);
        EXPECT_TRUE(found) << words << " in " << flat;
      }
    }
  }
}

// The user's name comes from the environment only when it can be this
// user's; else the number.
TEST(DriveFailureReport, TheUserIsNamedAsTheEnvironmentSaysWhenItFits) {
  // The pointers serve later only to tell whether each variable was set. The values are copied at
  // once, because changing the environment can invalidate the strings getenv returned.
  const char* saved[2] = {std::getenv("USER"), std::getenv("LOGNAME")};
  const std::string keep[2] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : ""};
  // The expected names depend on who runs the test: "root" is believable only for user id 0, and
  // another name only for other ids. The third case swaps the two and must fall back to the
  // number.
  const bool root = ::geteuid() == 0;
  const std::string uid = "uid " + std::to_string(::geteuid());
  struct Env {
    const char* user;
    const char* logname;
    std::string shown;
  };
  const Env cases[] = {
      {root ? "root" : "alice", nullptr, root ? "user root" : "user alice"},
      {nullptr, root ? "root" : "bob", root ? "user root" : "user bob"},
      {root ? "alice" : "root", nullptr, uid},  // a name that cannot be this user's
      {"", nullptr, uid},
      {nullptr, nullptr, uid},
  };
  for (const auto& c : cases) {
    c.user ? ::setenv("USER", c.user, 1) : ::unsetenv("USER");
    c.logname ? ::setenv("LOGNAME", c.logname, 1) : ::unsetenv("LOGNAME");
    // The variables change between rounds, so the user has to be looked up afresh on each call. A
    // failed check does not leave the loop, which matters because the restoring comes after it.
    EXPECT_EQ(lookUpDriveFacts('A').user, c.shown) << (c.user ? c.user : "-") << " " << (c.logname ? c.logname : "-");
  }
  // A variable that was not set before is removed again rather than left empty.
  saved[0] ? ::setenv("USER", keep[0].c_str(), 1) : ::unsetenv("USER");
  saved[1] ? ::setenv("LOGNAME", keep[1].c_str(), 1) : ::unsetenv("LOGNAME");
}

}  // namespace
}  // namespace vs
