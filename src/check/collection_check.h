#pragma once
// volstamp --check: what a labeled collection holds, read without writing.
// Each disk (the images of drive A's stack, or the disk in the drive) is
// held against the record of labels written and against the others:
//
//   disk1.img  00000000001  4A21-1EEF  labeled ok 2026-12-24T03:44:52+01:00
//   disk2.img  GAMES        4A21-3DDE  not in the record
//   disk3.img  00000000007  4A21-5CCD  label differs from the one written last (00000000003, 2026-12-24T03:44:52+01:00)
//   disk4.img  00000000001  4A21-7BBC  labeled ok 2026-12-24T03:45:10+01:00; same label as disk1.img
//
// A collection is in order when every disk carries a label of its own (one,
// and no other disk the same) and the record agrees with every disk it
// knows. A disk the record does not know is no fault: it was labeled by
// other means.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/record_index.h"
#include "platform/text.h"

namespace vs {

// One disk as read: its name (a folder's file name, else its path) and its
// marks, or why they could not be read (an error number).
struct CheckedDisk {
  std::string name;
  std::optional<DiskMarks> marks;
  int failure = 0;
};

enum class CheckFinding {
  LabeledOk,       // the record wrote the label it carries onto its serial
  NotInRecord,     // the record knows no write of a label onto its serial
  DiffersFromLast, // the record wrote another label onto its serial last
  NoSerial,        // no serial to hold against the record
  RecordOff,       // VOLSTAMP_RECORD is set empty
  RecordUnreadable,
  Unreadable,      // no FAT volume, or the disk could not be read
};

struct CheckRow {
  CheckedDisk disk;
  CheckFinding finding = CheckFinding::NotInRecord;
  std::string writtenAt;  // LabeledOk: when; DiffersFromLast: when the last label was written
  Text lastWritten;       // DiffersFromLast: the label written last
  // Another disk that carries the same label; nullopt when none does.
  std::optional<std::size_t> sameLabelAs;

  bool hasLabel() const { return disk.marks && !disk.marks->label.empty(); }
  // What the record says, in words ("labeled ok 2026-...", "not in the record").
  std::string recordWords() const;
  // What is wrong with this disk: no label, two disks with one, or the
  // record disagreeing; none of these, and it is in order.
  bool inOrder() const;
};

struct CheckTable {
  std::vector<CheckRow> rows;
  // Counts for the summary.
  std::size_t labeledOk = 0, notInRecord = 0, differs = 0, sharing = 0, unlabeled = 0, unreadable = 0;
  // 0 when every disk is in order, else 1.
  int status() const;
};

CheckTable checkCollection(std::vector<CheckedDisk> disks, const RecordReading& record);

// A plain line, line feed included: the name padded to `nameWidth`, the
// label to 11 columns, the serial, the record's words, and the other disk
// of the same label. Outside bytes are shown printable.
std::string checkLine(const CheckTable& table, std::size_t row, std::size_t nameWidth);
// The same table in the record's quoting.
std::string checkCsvHeader();
std::string checkCsvLine(const CheckTable& table, std::size_t row);
// The closing line, without "volstamp: " and the line feed.
std::string checkSummary(const CheckTable& table, const RecordReading& record);

}  // namespace vs
