#pragma once
// One label write on a disk drive, the same whether LABEL.COM makes it or
// a batch makes it for each image of a stack: the disk's label and serial
// number are read first (as far as the disk lets them be), the label is
// written (the disk locked, outside signals held, flushed), and one line
// goes to the record of labels written, whatever became of the write. A
// label written keeps the signals held, and its program told of a held
// write (held_write.h), until its line is in the record.
//
// After a hardware-level failure (no disk, write protection, ...) LABEL.COM
// asks "Abort, Retry, Fail?" on the terminal and writes again on Retry. A
// batch never asks: the failure is the outcome, said in words.

#include <functional>
#include <optional>
#include <string>

#include "platform/commands/hard_error_prompt.h"
#include "platform/disks/disk_failure.h"
#include "platform/files/label_record.h"
#include "platform/files/record_index.h"
#include "platform/text.h"

namespace vs {

enum class LabelQuestions { AskOnTerminal, NeverAsk };

struct LabelDiskRequest {
  char drive = 'A';
  Text label;  // as checkVolumeLabel gives it
  LabelQuestions questions = LabelQuestions::NeverAsk;
  // The terminal for the question, opened only when there is one to ask.
  std::function<TerminalPort()> terminal;
  LabelRecord* record = nullptr;  // nullptr: no record is kept
  // What the record remembers, read once the label is written, to say
  // what the write went over when the disk was already labeled (the user
  // chose it: it is written all the same); nullptr: nothing is said.
  RecordReader* memory = nullptr;
  CauseLayout layout = kLabelCommandLayout;  // of the lines before the question
};

struct LabelDiskOutcome {
  // Declined: the user answered Abort or Fail. InvalidDrive: the drive
  // stands for nothing ("Invalid drive specification" was shown when
  // asking). Failed: a failure nobody is asked about, or any failure when
  // nobody is asked.
  enum class Kind { Written, Declined, InvalidDrive, Failed };
  Kind kind = Kind::Written;
  int failure = 0;  // the error number of the last failure; 0 when written
  // What the disk was left as when no write succeeded: Damaged when any
  // try may have left bytes of the label on it, PutBack when a try wrote
  // and put back what it replaced.
  DiskLeft left = DiskLeft::Untouched;
  // The record's result: "ok", or the failure in words, led by "damaged: "
  // or "left as it was: " when the write had begun.
  std::string result = "ok";
  std::string device;  // the image or device written, as recorded
  FileOutcome record;  // ok also when no record is kept
  // Written, but read back through the cache only: the result says so.
  bool verifiedFromCacheOnly = false;
  // The record's line of the label the disk carried, when the write went
  // over a label the record shows written ok onto this disk.
  std::optional<RecordedWrite> over;
  bool written() const { return kind == Kind::Written; }
  // The label's number went to this disk: written, or it may be partly on it.
  bool numberUsed() const { return written() || left == DiskLeft::Damaged; }
};

LabelDiskOutcome labelDisk(const LabelDiskRequest& request);

// A failure of a label write in words, for the record and a batch's lines:
// "not ready (no disk)", "write-protected", "not a FAT disk", "data error on
// read-back", ...; `disk` is the same failure when it is a DiskFailure.
std::string labelFailureWords(const Failure& failure, const DiskFailure* disk);
// What a failed write left, as it leads the failure's words: "damaged: ",
// "left as it was: ", or nothing when nothing was written.
std::string leftWords(DiskLeft left);

}  // namespace vs
