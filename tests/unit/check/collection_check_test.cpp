// volstamp --check's table: every finding the record and the other disks
// can give a disk, the status they make, and the two output forms.

#include "check/collection_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vs {
namespace {

constexpr std::time_t kNoon = 1798113780;  // 2026-12-24 12:03:00 UTC

// A record entry for one disk, matched by serial. All entries carry the same time, so two writes
// to one serial differ in age only by their order in the list given to recordOf().
LabelWrite wrote(std::uint32_t serial, Text label, std::string result = "ok") {
  LabelWrite w;
  w.when = kNoon;
  w.device = "/srv/floppies/x.img";
  w.serial = serial;
  w.labelWritten = std::move(label);
  w.result = std::move(result);
  return w;
}

// A disk whose marks could be read, with 0 as its last field. The unreadable h.img below is built
// by hand instead: it has no marks and a code of 72.
CheckedDisk disk(std::string name, std::optional<std::uint32_t> serial, Text label) {
  return CheckedDisk{std::move(name), DiskMarks{serial, std::move(label)}, 0};
}

// Goes through MemoryRecordReader::read(), as the tests of a switched-off and a refused record do.
RecordReading recordOf(std::vector<LabelWrite> writes) {
  MemoryRecordReader reader;
  reader.writes = std::move(writes);
  return reader.read();
}

TEST(CollectionCheck, EachDiskGetsWhatTheRecordAndTheOthersSay) {
  // Serial 3 is written twice. c.img has that serial and the label of the first write, so it still
  // counts as labeled ok although the last write gave 00000000004. d.img has serial 6 and a label
  // that no entry for 6 holds, so it differs from the last. The entry for serial 5 failed, so it
  // does not count even though e.img has exactly that label.
  const RecordReading record = recordOf({wrote(1, "00000000001"), wrote(3, "00000000003"), wrote(3, "00000000004"),
                                         wrote(5, "00000000005", "write-protected"), wrote(6, "00000000006")});
  std::vector<CheckedDisk> disks = {
      disk("a.img", 1, "00000000001"),  // labeled ok
      disk("b.img", 2, "GAMES"),        // another serial: not in the record
      disk("c.img", 3, "00000000003"),  // a copy labeled ok once, then its twin got 4
      disk("d.img", 6, "00000000009"),  // changed since: differs from the one written last
      disk("e.img", 5, "00000000005"),  // the write failed: not labeled by the record
      disk("f.img", 7, ""),             // no label at all
      disk("g.img", std::nullopt, "NOSERIAL"),
      CheckedDisk{"h.img", std::nullopt, 72},
  };
  const CheckTable table = checkCollection(disks, record);
  struct Expect {
    CheckFinding finding;
    bool inOrder;
  };
  // One entry for each disk above, in the same order. NotInRecord alone does not decide inOrder:
  // b.img and e.img have a label and are in order, f.img has none and is not. A missing serial is
  // no fault either, as g.img shows.
  const std::vector<Expect> expected = {
      {CheckFinding::LabeledOk, true},       {CheckFinding::NotInRecord, true},
      {CheckFinding::LabeledOk, true},       {CheckFinding::DiffersFromLast, false},
      {CheckFinding::NotInRecord, true},     {CheckFinding::NotInRecord, false},
      {CheckFinding::NoSerial, true},        {CheckFinding::Unreadable, false},
  };
  // Must stop the test on a mismatch, since the loop and the row numbers below index into the
  // rows.
  ASSERT_EQ(table.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table.rows[i].finding, expected[i].finding) << table.rows[i].disk.name;
    EXPECT_EQ(table.rows[i].inOrder(), expected[i].inOrder) << table.rows[i].disk.name;
  }
  // A single row out of order is enough for 1; here d.img, f.img and h.img are.
  EXPECT_EQ(table.status(), 1);
  EXPECT_EQ(table.rows[3].recordWords(),
            "label differs from the one written last (00000000006, " + isoTime(kNoon) + ")");
  EXPECT_EQ(table.rows[7].recordWords(), "unreadable: not a FAT disk");
}

TEST(CollectionCheck, TwoDisksOfOneLabelAreBothNamedAndTheStatusIsOne) {
  const RecordReading record = recordOf({wrote(1, "00000000010"), wrote(2, "00000000010")});
  const CheckTable table =
      checkCollection({disk("a.img", 1, "00000000010"), disk("b.img", 3, "00000000011"),
                       disk("c.img", 2, "00000000010")},
                      record);
  // sameLabelAs holds the row index of the other disk: a.img at row 0 points to row 2, c.img at
  // row 2 points back to row 0, and b.img has no value.
  EXPECT_EQ(table.rows[0].sameLabelAs, 2u);
  EXPECT_FALSE(table.rows[1].sameLabelAs);
  EXPECT_EQ(table.rows[2].sameLabelAs, 0u);
  // Counts the disks that share a label, not the shared labels: two disks on one label give 2.
  EXPECT_EQ(table.sharing, 2u);
  // Each row here is in order by its own finding, so the shared label alone raises the status.
  EXPECT_EQ(table.status(), 1);
  EXPECT_NE(checkLine(table, 0, 5).find("labeled ok " + isoTime(kNoon) + "; same label as c.img"),
            std::string::npos);
}

TEST(CollectionCheck, AnOrderedCollectionIsZeroWhateverTheRecordStateThatKnows) {
  const std::vector<CheckedDisk> disks = {disk("a.img", 1, "00000000001"), disk("b.img", 2, "00000000002")};
  EXPECT_EQ(checkCollection(disks, recordOf({wrote(1, "00000000001"), wrote(2, "00000000002")})).status(), 0);
  EXPECT_EQ(checkCollection(disks, recordOf({})).status(), 0);  // labeled by other means
  // A record that is switched off and one that cannot be read differ in status for the same
  // well-labeled disks: off gives 0, refused gives 1, because the refused one leaves the question
  // open.
  MemoryRecordReader off;
  off.off = true;
  const RecordReading offRecord = off.read();
  const CheckTable offTable = checkCollection(disks, offRecord);
  EXPECT_EQ(offTable.status(), 0);
  EXPECT_EQ(offTable.rows[0].finding, CheckFinding::RecordOff);
  EXPECT_NE(checkSummary(offTable, offRecord).find("the record is off"), std::string::npos);
  MemoryRecordReader refused;
  refused.refusal = FileOutcome{5, "Input/output error"};
  const RecordReading unreadable = refused.read();
  const CheckTable unknown = checkCollection(disks, unreadable);
  EXPECT_EQ(unknown.rows[0].finding, CheckFinding::RecordUnreadable);
  EXPECT_EQ(unknown.status(), 1);
}

TEST(CollectionCheck, LinesShowOutsideBytesSafelyAndCsvQuotesAsTheRecordDoes) {
  const CheckTable table =
      checkCollection({disk("x\x1b]0;owned\x07.img", 0x4A211EEF, "=cmd\x1b[2J")}, recordOf({}));
  const std::string line = checkLine(table, 0, 10);
  // The last character is left out because a line's newline is itself below 0x20. The cast matters
  // where char is signed: a byte of 0x80 or more would be negative and fail the comparison.
  for (char c : line.substr(0, line.size() - 1)) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
  EXPECT_NE(line.find("4A21-1EEF  not in the record"), std::string::npos) << line;
  EXPECT_EQ(checkCsvHeader(), "\"name\",\"label\",\"serial\",\"record\",\"same label as\"\n");
  // The label begins with '=', so an apostrophe goes before it to keep a spreadsheet from taking
  // it as a formula. Control bytes are written as \x and two hex digits, and the serial 0x4A211EEF
  // as its two 16-bit halves, 4A21-1EEF.
  EXPECT_EQ(checkCsvLine(table, 0),
            "\"x\\x1B]0;owned\\x07.img\",\"'=cmd\\x1B[2J\",\"4A21-1EEF\",\"not in the record\",\"\"\n");
}

}  // namespace
}  // namespace vs
