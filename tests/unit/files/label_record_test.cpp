// The record of labels written: the exact CSV of hostile old labels, the
// time with its zone, and the file cases that must never be written into.

#include "platform/files/label_record.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "temp_host_directory.h"

namespace vs {
namespace {

using testing::SmallTmpfs;
using testing::TempDirectory;

// Sets TZ for one test and puts back what was there.
class ZoneFor {
 public:
  // Code that formats local time reads TZ from the process, so a test sets it for a scope. The old
  // value is copied because setenv may overwrite the memory that getenv points to.
  explicit ZoneFor(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // A TZ that was not set is removed again and not left empty, as the two can mean different
  // zones.
  ~ZoneFor() {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// 2026-12-24 01:02:03 UTC.
constexpr std::time_t kChristmasEve = 1798074123;

// What a reader does to get the bytes back: drop one leading apostrophe,
// undo the doubled quotes, \\ and \xNN.
std::string decoded(const std::string& field) {
  // The first and last characters are the enclosing quotes, so a field has at least two
  // characters.
  std::string body = field.substr(1, field.size() - 2);
  // Just one apostrophe goes: a field with two of them in front gives back a label that itself
  // begins with one.
  if (!body.empty() && body[0] == '\'') body.erase(0, 1);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // This skips the first quote of a doubled pair, and the second is added below like any other
    // character.
    if (body[i] == '"') ++i;
    if (body[i] == '\\' && body[i + 1] == '\\') ++i;
    else if (body[i] == '\\') {
      // For \x0D the two digits start two places after the backslash, and read in base 16 they
      // give 13.
      out += static_cast<char>(std::stoi(body.substr(i + 2, 2), nullptr, 16));
      // Three steps here and one from the loop pass the four characters of the escape.
      i += 3;
      continue;
    }
    out += body[i];
  }
  return out;
}

// The field has to be harmless to a spreadsheet and a terminal and still give back the exact
// bytes, so each case is checked in both directions.
TEST(RecordField, HostileLabelsComeOutQuotedEscapedAndInert) {
  struct Case {
    const char* name;
    std::string value;
    std::string field;
  };
  // A value that starts with =, +, -, @ or an apostrophe gets an apostrophe in front. One that
  // already begins with an apostrophe needs it too, or the reader would drop the real one. The
  // choice depends on the first byte of the value: after a quote or a tab the = is no longer
  // first, so nothing is added.
  const Case cases[] = {
      {"our own label", "00000000001", R"("00000000001")"},
      {"nothing", "", R"("")"},
      {"quotes", "A \"B\"", R"("A ""B""")"},
      {"a comma", "A,B", R"("A,B")"},
      {"CR and LF", "X\r\nY", R"("X\x0D\x0AY")"},
      {"an escape sequence", "\x1B]0;owned\x07\x1B[2J", R"("\x1B]0;owned\x07\x1B[2J")"},
      {"code page letters and DEL", "\x81\xFF\x7F", R"("\x81\xFF\x7F")"},
      {"a NUL", std::string("A\0B", 3), R"("A\x00B")"},
      {"a backslash", "C:\\DOS", R"("C:\\DOS")"},
      {"a backslash that looks like an escape", "\\x41", R"("\\x41")"},
      {"a formula", "=1+2", R"("'=1+2")"},
      {"plus", "+1", R"("'+1")"},
      {"minus", "-1", R"("'-1")"},
      {"at", "@SUM(A1)", R"-("'@SUM(A1)")-"},
      {"an apostrophe first", "'=1", R"("''=1")"},
      {"a formula after a quote", "\"=1", R"("""=1")"},
      {"a tab before a formula", "\t=1", R"("\x09=1")"},
      {"signs later are harmless", "A=1-2", R"("A=1-2")"},
  };
  for (const auto& c : cases) {
    const std::string field = recordField(c.value);
    EXPECT_EQ(field, c.field) << c.name;
    EXPECT_EQ(decoded(field), c.value) << c.name << ": the bytes come back exactly";
  }
}

TEST(RecordField, EveryByteComesOutPrintableAndComesBack) {
  for (int b = 0; b < 256; ++b) {
    // The byte stands at both ends, since the first place has the extra apostrophe rule and later
    // places do not.
    const std::string value = std::string(1, static_cast<char>(b)) + "x" + std::string(1, static_cast<char>(b));
    const std::string field = recordField(value);
    // Line feeds and other control bytes must not survive as they are, because a record is one
    // line of text.
    for (const char c : field) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
    ASSERT_EQ(decoded(field), value) << "byte " << b;
  }
}

// The result is not set for the first line, which shows that it starts as ok. The old label there
// needs both rules at once, the apostrophe for its minus sign and the escape for its control byte.
TEST(RecordLine, TheFieldsInOrderWithTheZone) {
  LabelWrite write;
  write.when = kChristmasEve;
  write.drive = 'B';
  write.device = "/srv/floppies/disk 4.img";
  // The serial is printed in hex as two halves with a hyphen, 1A2B-3C4D.
  write.serial = 0x1A2B3C4D;
  write.labelBefore = "-OLD\x1B[2J";
  write.labelWritten = "00000000004";
  {
    ZoneFor zone("UTC0");
    EXPECT_EQ(recordLine(write),
              R"("2026-12-24T01:02:03+00:00","B","/srv/floppies/disk 4.img","1A2B-3C4D","'-OLD\x1B[2J","00000000004","ok")"
              "\n");
  }
  // An unknown serial gives an empty field, not a row of zeros, and the number of fields stays the
  // same.
  write.serial = std::nullopt;
  write.labelBefore = "";
  write.result = "Disk not ready";
  {
    // In TZ the sign is reversed: 3:30 means west of Greenwich, which is -03:30. Going back 3
    // hours 30 minutes from 01:02:03 also changes the date, to 21:32:03 the day before.
    ZoneFor zone("<-0330>3:30");
    EXPECT_EQ(recordLine(write),
              R"("2026-12-23T21:32:03-03:30","B","/srv/floppies/disk 4.img","","","00000000004","Disk not ready")"
              "\n");
  }
  EXPECT_EQ(recordHeader(), R"("time","drive","path","serial","label before","label written","result")" "\n");
}

// Time and offset together must name the same instant. With 1:00:30 east the offset is cut to
// +01:00, and the time is 02:02:03 and not the local 02:02:33.
TEST(RecordTime, TheZoneInWholeMinutesAndTheTimeOfTheSameInstant) {
  // An offset has no seconds: they go into the time. An offset of a day or
  // more has no form at all, so the time is given in UTC.
  const struct {
    const char* zone;
    const char* time;
  } cases[] = {
      {"UTC0", "2026-12-24T01:02:03+00:00"},
      {"<+0545>-5:45", "2026-12-24T06:47:03+05:45"},
      {"<+0100>-1:00:30", "2026-12-24T02:02:03+01:00"},
      {"<-012030>1:20:30", "2026-12-23T23:42:03-01:20"},
      {"<+235959>-23:59:59", "2026-12-25T01:01:03+23:59"},
      {"<+24>-24", "2026-12-24T01:02:03+00:00"},
      {"<-24>24", "2026-12-24T01:02:03+00:00"},
      {"<+2459>-24:59:59", "2026-12-24T01:02:03+00:00"},
  };
  for (const auto& c : cases) {
    ZoneFor zone(c.zone);
    EXPECT_EQ(isoTime(kChristmasEve), c.time) << c.zone;
  }
}

class RecordFile : public ::testing::Test {
 protected:
  std::string path() const { return dir.file("LABELS.CSV"); }
  // Gives the line that a write of this label must produce, with the other fields fixed, so that
  // file contents can be compared in full.
  std::string line(const char* label) {
    LabelWrite w;
    w.when = kChristmasEve;
    w.device = "/a.img";
    w.labelWritten = label;
    return recordLine(w);
  }
  TempDirectory dir;
};

// An empty file counts as new and gets the header. A file with other content gets none, since a
// header in the middle would read as a record.
TEST_F(RecordFile, HeaderOnlyWhenTheFileIsNewOrEmpty) {
  const std::string one = line("00000000001"), two = line("00000000002");
  ASSERT_TRUE(appendRecordLine(path(), one).ok());
  ASSERT_TRUE(appendRecordLine(path(), two).ok());
  EXPECT_EQ(dir.read("LABELS.CSV"), recordHeader() + one + two);

  dir.write("LABELS.CSV", "");
  ASSERT_TRUE(appendRecordLine(path(), one).ok());
  EXPECT_EQ(dir.read("LABELS.CSV"), recordHeader() + one);

  dir.write("LABELS.CSV", "kept\n");
  ASSERT_TRUE(appendRecordLine(path(), two).ok());
  EXPECT_EQ(dir.read("LABELS.CSV"), "kept\n" + two) << "a file that is there is only appended to";
}

// Until flush the lines are held in memory, so the file does not even exist before it.
TEST_F(RecordFile, AGroupOfLinesWaitsForItsFlushAndGoesInTogether) {
  GroupedLabelRecord record(path());
  LabelWrite w;
  w.when = kChristmasEve;
  w.device = "/a.img";
  for (const char* label : {"00000000001", "00000000002"}) {
    w.labelWritten = label;
    ASSERT_TRUE(record.append(w).ok());
  }
  EXPECT_FALSE(std::filesystem::exists(path())) << "nothing is written before the flush";
  ASSERT_TRUE(record.flush().ok());
  EXPECT_EQ(dir.read("LABELS.CSV"), recordHeader() + line("00000000001") + line("00000000002"));
  // A flush with nothing waiting must add nothing, and the comparison at the end also shows that
  // lines already written are not sent again.
  ASSERT_TRUE(record.flush().ok());
  w.labelWritten = "00000000003";
  ASSERT_TRUE(record.append(w).ok());
  ASSERT_TRUE(record.flush().ok());
  EXPECT_EQ(dir.read("LABELS.CSV"),
            recordHeader() + line("00000000001") + line("00000000002") + line("00000000003"));
}

// Without that line feed the new record would join the unfinished line and both would be spoiled.
// A carriage return does not end a line here.
TEST_F(RecordFile, ALastLineWithoutItsLineFeedGetsOneFirst) {
  const std::string one = line("00000000001");
  const struct {
    const char* found;
    const char* before;  // what goes in front of the new line
  } cases[] = {
      {"kept", "\n"},
      {"kept\n", ""},
      {"kept\r", "\n"},
      {"\n", ""},
  };
  for (const auto& c : cases) {
    dir.write("LABELS.CSV", c.found);
    ASSERT_TRUE(appendRecordLine(path(), one).ok()) << c.found;
    EXPECT_EQ(dir.read("LABELS.CSV"), std::string(c.found) + c.before + one) << c.found;
  }
  dir.write("LABELS.CSV", "kept");
  // With mode 0222 the last byte cannot be read, so whether a line feed is missing cannot be found
  // out, and the line is appended all the same.
  dir.setMode("LABELS.CSV", 0222);
  ASSERT_TRUE(appendRecordLine(path(), one).ok()) << "a file it may only write is still appended to";
  dir.setMode("LABELS.CSV", 0644);
  // Root can read the file whatever its mode, so it is only then certain that the missing line
  // feed was noticed and added.
  if (::geteuid() == 0) {
    EXPECT_EQ(dir.read("LABELS.CSV"), "kept\n" + one);
  }
}

TEST_F(RecordFile, WritersSideBySideNeverMixTheirLines) {
  // Each line goes in one write on an appending descriptor, so lines of
  // programs that record at the same time land whole, one after another.
  constexpr int kWriters = 4, kLines = 40;
  auto lineOf = [](int writer, int n) {
    LabelWrite w;
    w.when = kChristmasEve;
    // The long path makes each line more than 200 bytes, so lines that were written in pieces
    // would be more likely to mix.
    w.device = "/writer-" + std::to_string(writer) + "-" + std::string(200, 'x') + ".img";
    w.labelWritten = std::to_string(n);
    return recordLine(w);
  };
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors. A normal return would go on with
    // the test in the child and remove the directory that the parent still uses.
    if (child == 0) {
      for (int n = 0; n < kLines; ++n)
        if (!appendRecordLine(path(), lineOf(writer, n)).ok()) ::_exit(1);
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = dir.read("LABELS.CSV").value_or("");
  // A second header further down would be taken for a record by the loop below and fail its
  // comparison.
  ASSERT_EQ(text.compare(0, recordHeader().size(), recordHeader()), 0) << "one header";
  // Holds for each writer the number its next line must carry, since its own lines have to stay in
  // order however the writers alternate.
  int next[kWriters] = {};
  std::size_t at = recordHeader().size();
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at) + 1;
    const std::string got = text.substr(at, end - at);
    // The sizeof counts the closing zero byte, so less 1 it is the index of the writer's digit.
    // Any other zone offset has the same width, but the writer number must stay a single digit.
    const int writer = got[sizeof "\"2026-12-24T01:02:03+00:00\",\"A\",\"/writer-" - 1] - '0';
    ASSERT_TRUE(writer >= 0 && writer < kWriters) << got;
    ASSERT_EQ(got, lineOf(writer, next[writer]));
    ++next[writer];
    at = end;
  }
  for (int writer = 0; writer < kWriters; ++writer) EXPECT_EQ(next[writer], kLines);
}

// The name may lead to something that is not the record's own file. Each such case has to be
// refused with its own error, give a reason in words and leave what it leads to as it was.
TEST_F(RecordFile, NeverIntoWhatIsNoPlainFileOfItsOwn) {
  struct Case {
    const char* name;
    std::function<void()> make;
    int error;
    std::function<void()> unchanged;
  };
  // ELOOP covers links whether their target exists or not, and the dangling one must not create
  // its target. EMLINK stands for a second hard link. ENXIO is what a non-blocking open for
  // writing gives on a FIFO without a reader; a blocking one would wait forever.
  const Case cases[] = {
      {"a link to a file",
       [&] {
         dir.write("target", "kept");
         ASSERT_EQ(::symlink("target", path().c_str()), 0);
       },
       ELOOP, [&] { EXPECT_EQ(dir.read("target"), "kept"); }},
      {"a dangling link", [&] { ASSERT_EQ(::symlink("nowhere", path().c_str()), 0); }, ELOOP,
       [&] { EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere"))); }},
      {"a file with another name",
       [&] {
         dir.write("LABELS.CSV", "kept");
         ASSERT_EQ(::link(path().c_str(), dir.file("other").c_str()), 0);
       },
       EMLINK, [&] { EXPECT_EQ(dir.read("other"), "kept"); }},
      {"a read-only file",
       [&] {
         dir.write("LABELS.CSV", "kept");
         dir.setMode("LABELS.CSV", 0444);
       },
       EACCES, [&] { EXPECT_EQ(dir.read("LABELS.CSV"), "kept"); }},
      {"a folder", [&] { ASSERT_EQ(::mkdir(path().c_str(), 0755), 0); }, EISDIR, [] {}},
      {"a FIFO nobody reads", [&] { ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0); }, ENXIO, [] {}},
      {"a read-only folder", [&] { dir.setMode(".", 0555); }, EACCES,
       [&] { EXPECT_FALSE(std::filesystem::exists(path())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before leaves its file, link, FIFO or folder behind, so the name is cleared first.
    // remove_all takes a folder too and does not follow a link.
    std::filesystem::remove_all(path());
    std::filesystem::remove(dir.file("other"));
    dir.setMode(".", 0755);
    c.make();
    const FileOutcome outcome = appendRecordLine(path(), line("00000000001"));
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_FALSE(outcome.why.empty());
    // The folder is made writable again before the checks, so that later cases and the final
    // removal can work in it.
    dir.setMode(".", 0755);
    c.unchanged();
  }
}

TEST_F(RecordFile, AFifoOrDeviceWithSomethingBehindIsRefusedToo) {
  ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
  // With a reader present the open for writing can succeed, so the refusal has to come from
  // looking at what kind of file it is.
  const int reader = ::open(path().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(appendRecordLine(path(), line("00000000001")).error, EINVAL);
  char byte;
  // With no writer left an empty pipe reads as its end, which gives 0. A written line would give 1
  // here.
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing went into the pipe";
  ::close(reader);
  // A device such as this takes any line and keeps nothing, so a success would claim a record that
  // does not exist.
  EXPECT_EQ(appendRecordLine("/dev/null", line("00000000001")).error, EINVAL);
}

TEST_F(RecordFile, AFileOfTheKernelIsNoRecord) {
  // /proc and /sys hold files that stat calls regular; what is written
  // there changes the system, and nothing is kept.
  const auto comm = [] {
    char name[64] = {};
    const int fd = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? ::read(fd, name, sizeof name - 1) : -1;
    if (fd >= 0) ::close(fd);
    return n > 0 ? std::string(name, static_cast<std::size_t>(n)) : std::string();
  };
  const std::string before = comm();
  if (before.empty()) GTEST_SKIP() << "no /proc here";
  const FileOutcome outcome = appendRecordLine("/proc/self/comm", line("00000000001"));
  EXPECT_EQ(outcome.error, EINVAL);
  EXPECT_NE(outcome.why.find("not a regular file"), std::string::npos) << outcome.why;
  EXPECT_EQ(comm(), before);
}

TEST(RecordOnAFullDisk, APartLineIsTakenBack) {
  SmallTmpfs disk{64 * 1024};
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  // The record's last page has 96 bytes free when the disk is full, so a
  // longer line only partly fits.
  const std::string before = recordHeader() + std::string(4000 - recordHeader().size() - 1, 'x') + "\n";
  disk.directory().write("LABELS.CSV", before);
  disk.fill("FILLER");
  LabelWrite w;
  // The path alone is over 300 bytes, so the line cannot fit into the 96 that are free.
  w.device = "/" + std::string(300, 'd') + ".img";
  w.labelWritten = "00000000001";
  const FileOutcome outcome = appendRecordLine(disk.directory().file("LABELS.CSV"), recordLine(w));
  EXPECT_EQ(outcome.error, ENOSPC) << outcome.why;
  // The part that did fit must be cut off again, or the next record would be joined to half a
  // line.
  EXPECT_EQ(disk.directory().read("LABELS.CSV"), before);
}

TEST(MemoryRecord, KeepsTheWritesOrAnswersTheRefusal) {
  MemoryLabelRecord record;
  LabelWrite w;
  w.labelWritten = "00000000001";
  ASSERT_TRUE(record.append(w).ok());
  // From here on append answers with this refusal, and the count of writes stays at 1 because a
  // refused one is not kept.
  record.refusal = {EACCES, "read-only (its mode has no write bit)"};
  EXPECT_EQ(record.append(w).error, EACCES);
  ASSERT_EQ(record.writes.size(), 1u);
  EXPECT_EQ(record.writes[0].labelWritten, "00000000001");
}

}  // namespace
}  // namespace vs
