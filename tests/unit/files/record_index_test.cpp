// The record read back: every byte a line can hold comes back as written,
// lines that are not the writer's are left out, the file is opened as a
// reader must open it, and the already-labeled rule over all its inputs.

#include "platform/files/record_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "temp_host_directory.h"

namespace vs {
namespace {

using testing::TempDirectory;

constexpr std::time_t kNoon = 1798113780;  // 2026-12-24 12:03:00 UTC

LabelWrite write(std::uint32_t serial, Text written, std::string result = "ok", Text before = "") {
  LabelWrite w;
  w.when = kNoon;
  w.device = "/srv/floppies/disk1.img";
  w.serial = serial;
  w.labelBefore = std::move(before);
  w.labelWritten = std::move(written);
  w.result = std::move(result);
  return w;
}

TEST(RecordLines, EveryByteComesBackAsWritten) {
  std::string hostile;
  for (int c = 0; c < 256; ++c) hostile += static_cast<char>(c);
  for (const std::string& text : {std::string("'-OLD\x1B[2J"), std::string("=1+2"), std::string("''"),
                                  std::string("a\\x41\"\"b"), std::string("@"), std::string(""), hostile}) {
    LabelWrite w = write(0x1A2B3C4D, "00000000004", "ok", text);
    w.device = "/srv/" + text;
    std::string line = recordLine(w);
    ASSERT_EQ(line.back(), '\n');
    line.pop_back();
    const auto read = parseRecordLine(line);
    ASSERT_TRUE(read) << line;
    EXPECT_EQ(read->labelBefore, text);
    EXPECT_EQ(read->device, "/srv/" + text);
    EXPECT_EQ(read->serial, 0x1A2B3C4Du);
    EXPECT_EQ(read->labelWritten, "00000000004");
    EXPECT_EQ(read->time, isoTime(kNoon));
    EXPECT_TRUE(read->ok());
  }
}

TEST(RecordLines, WhatTheWriterNeverMakesIsRefused) {
  const std::string good = R"("t","A","/i.img","1A2B-3C4D","","00000000001","ok")";
  ASSERT_TRUE(parseRecordLine(good));
  for (const std::string& bad : {
           std::string(R"("t","A","/i.img","1A2B-3C4D","","00000000001")"),           // six fields
           std::string(R"("t","A","/i.img","1A2B-3C4D","","00000000001","ok",)"),     // a field begun
           std::string(R"("t","A","/i.img","1a2b3c4d","","00000000001","ok")"),       // serial form
           std::string(R"("t","AB","/i.img","1A2B-3C4D","","00000000001","ok")"),     // drive
           std::string(R"("t","A","/i.img","1A2B-3C4D","\x4","00000000001","ok")"),   // short escape
           std::string(R"("t","A","/i.img","1A2B-3C4D","\q","00000000001","ok")"),    // unknown escape
           std::string(R"("t","A","/i.img","1A2B-3C4D","","00000000001","ok)"),       // unclosed
           std::string(R"("t","A","/i.img","1A2B-3C4D","","00000000001","ok"x)"),     // after a quote
           std::string(R"(t,A,/i.img,1A2B-3C4D,,00000000001,ok)"),                    // unquoted
       })
    EXPECT_FALSE(parseRecordLine(bad)) << bad;
  // A disk without a serial is recorded with an empty field.
  const auto noSerial = parseRecordLine(R"("t","A","/i.img","","","00000000001","ok")");
  ASSERT_TRUE(noSerial);
  EXPECT_FALSE(noSerial->serial);
}

TEST(RecordLines, OkIsOkOrOkWithANote) {
  for (const auto& [result, ok] : std::vector<std::pair<std::string, bool>>{
           {"ok", true}, {"ok (over 00000000001 labeled 2026-12-24T12:03:00+00:00)", true},
           {"write-protected", false}, {"okay", false}, {"", false}, {"failed, left as it was", false}}) {
    RecordedWrite w;
    w.result = result;
    EXPECT_EQ(w.ok(), ok) << result;
  }
}

TEST(RecordIndex, AnswersByLabelAndByLastWrite) {
  RecordIndex index;
  for (const LabelWrite& w : {write(1, "00000000001"), write(1, "00000000005"), write(2, "00000000002"),
                              write(1, "00000000007", "write-protected"), write(3, "00000000003", "ok")}) {
    std::string line = recordLine(w);
    line.pop_back();
    index.add(*parseRecordLine(line));
  }
  EXPECT_EQ(index.size(), 4u);  // the failed write tells nothing
  ASSERT_NE(index.writtenOk(1, "00000000001"), nullptr);
  EXPECT_NE(index.writtenOk(1, "00000000005"), nullptr);
  EXPECT_EQ(index.writtenOk(1, "00000000007"), nullptr);
  EXPECT_EQ(index.writtenOk(2, "00000000001"), nullptr);
  EXPECT_EQ(index.lastWrittenOk(1)->labelWritten, "00000000005");
  EXPECT_EQ(index.lastWrittenOk(4), nullptr);
  EXPECT_EQ(index.writtenOk(1, "00000000001")->device, "/srv/floppies/disk1.img");
}

// The rule, over every input it has: the serial, the label, the result,
// the record on or off, and who chose the disk.
TEST(AlreadyLabeledRule, Table) {
  constexpr std::uint32_t kSerial = 0xABCD1234;
  struct Case {
    bool sameSerial, sameLabel, ok, recordOn;
    DiskChooser chooser;
    bool labeled, passBy;
  };
  const auto P = DiskChooser::Program, U = DiskChooser::User;
  const Case cases[] = {
      {true, true, true, true, P, true, true},      {true, true, true, true, U, true, false},
      {true, false, true, true, P, false, false},   {true, false, true, true, U, false, false},
      {false, true, true, true, P, false, false},   {false, true, true, true, U, false, false},
      {false, false, true, true, P, false, false},  {true, true, false, true, P, false, false},
      {true, true, false, true, U, false, false},   {true, true, true, false, P, false, false},
      {true, true, true, false, U, false, false},   {false, false, false, false, P, false, false},
  };
  for (const Case& c : cases) {
    MemoryRecordReader record;
    record.off = !c.recordOn;
    record.writes.push_back(write(kSerial, "00000000003", c.ok ? "ok" : "not ready (no disk)"));
    const DiskMarks disk{c.sameSerial ? kSerial : kSerial + 1, c.sameLabel ? "00000000003" : "00000000004"};
    const DiskVerdict verdict = judgeDisk(record.read(), disk, c.chooser);
    const std::string what = "serial " + std::to_string(c.sameSerial) + " label " + std::to_string(c.sameLabel) +
                             " ok " + std::to_string(c.ok) + " on " + std::to_string(c.recordOn) + " by " +
                             (c.chooser == P ? "program" : "user");
    EXPECT_EQ(verdict.labeled != nullptr, c.labeled) << what;
    EXPECT_EQ(verdict.passBy, c.passBy) << what;
  }
}

// Copies of one image share a serial: each label ever written ok onto it
// marks its own copy, and a disk without serial or label is never known.
TEST(AlreadyLabeledRule, CopiesAndDisksWithoutMarks) {
  MemoryRecordReader record;
  record.writes = {write(7, "00000000001"), write(7, "00000000002"), write(7, "00000000003")};
  const RecordReading read = record.read();
  EXPECT_NE(alreadyLabeled(read.index, {7, "00000000001"}), nullptr);
  EXPECT_NE(alreadyLabeled(read.index, {7, "00000000002"}), nullptr);
  EXPECT_EQ(alreadyLabeled(read.index, {7, "00000000004"}), nullptr);
  EXPECT_EQ(alreadyLabeled(read.index, {std::nullopt, "00000000001"}), nullptr);
  EXPECT_EQ(alreadyLabeled(read.index, {7, ""}), nullptr);
  // The label read from the disk has its trailing blanks removed; a
  // written one with them is the same label.
  record.writes = {write(8, "DISK 1     ")};
  EXPECT_NE(alreadyLabeled(record.read().index, {8, "DISK 1"}), nullptr);
}

TEST(RecordReading, ReadsLinesAndLeavesOutStrangeOnes) {
  TempDirectory dir;
  std::string body = recordHeader();
  for (const LabelWrite& w : {write(1, "00000000001"), write(2, "00000000002")}) body += recordLine(w);
  body += "garbage line\n";
  body += std::string(70 * 1024, 'x') + "\n";  // longer than any line the writer makes
  std::string last = recordLine(write(3, "00000000003"));
  last.pop_back();  // an append under way: the line feed not yet there
  dir.write("VOLSTAMP.CSV", body + last);
  const RecordReading read = readRecordFile(dir.file("VOLSTAMP.CSV"));
  EXPECT_EQ(read.state, RecordReading::State::Read);
  EXPECT_EQ(read.lines, 6u);
  EXPECT_EQ(read.strangeLines, 2u);
  EXPECT_EQ(read.index.size(), 3u);
  EXPECT_NE(read.index.writtenOk(3, "00000000003"), nullptr);
  // A header anywhere but on the first line is no header.
  dir.write("late.csv", recordLine(write(1, "00000000001")) + recordHeader());
  EXPECT_EQ(readRecordFile(dir.file("late.csv")).strangeLines, 1u);
}

TEST(RecordReading, OpenedAsAReaderMust) {
  TempDirectory dir;
  dir.write("real.csv", recordHeader() + recordLine(write(1, "00000000001")));
  ASSERT_EQ(::symlink(dir.file("real.csv").c_str(), dir.file("link.csv").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo.csv").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.file("folder.csv").c_str(), 0700), 0);
  EXPECT_EQ(readRecordFile(dir.file("missing.csv")).state, RecordReading::State::Missing);
  EXPECT_TRUE(readRecordFile(dir.file("missing.csv")).knows());
  for (const char* name : {"link.csv", "fifo.csv", "folder.csv"}) {
    const RecordReading read = readRecordFile(dir.file(name));  // the FIFO must not block
    EXPECT_EQ(read.state, RecordReading::State::Unreadable) << name;
    EXPECT_FALSE(read.knows()) << name;
    EXPECT_FALSE(read.why.why.empty()) << name;
    EXPECT_EQ(read.index.size(), 0u) << name;
  }
  EXPECT_EQ(readRecordFile(dir.file("real.csv")).index.size(), 1u);
}

TEST(RecordReading, OffAndFromTheEnvironment) {
  TempDirectory dir;
  dir.write("mine.csv", recordHeader() + recordLine(write(1, "00000000001")));
  ::setenv("VOLSTAMP_RECORD", dir.file("mine.csv").c_str(), 1);
  EXPECT_EQ(FileRecordReader().read().index.size(), 1u);
  ::setenv("VOLSTAMP_RECORD", "", 1);
  const RecordReading off = FileRecordReader().read();
  EXPECT_EQ(off.state, RecordReading::State::Off);
  EXPECT_FALSE(judgeDisk(off, {1, "00000000001"}, DiskChooser::Program).labeled);
  ::unsetenv("VOLSTAMP_RECORD");
}

TEST(OverNote, SaysWhatWasWrittenOverWithinItsColumns) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  RecordedWrite labeled;
  labeled.time = isoTime(kNoon);
  labeled.labelWritten = "00000000001";
  EXPECT_EQ(overNote(labeled, kNoon + 3600), "over 00000000001 (labeled 12:03)");
  EXPECT_EQ(overNote(labeled, kNoon + 86400), "over 00000000001 (labeled 2026-12-24 12:03)");
  EXPECT_EQ(overResult(labeled), "ok (over 00000000001 labeled 2026-12-24T12:03:00+00:00)");
  EXPECT_EQ(overResult(labeled, "ok (verified from the cache only)"),
            "ok (verified from the cache only; over 00000000001 labeled 2026-12-24T12:03:00+00:00)");
  labeled.labelWritten = std::string(11, '\x7F');  // shown as \x7f: 44 columns
  const std::string note = overNote(labeled, kNoon + 86400);
  EXPECT_LE(note.size(), 61u);
  EXPECT_NE(note.find("..."), std::string::npos);
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace vs
