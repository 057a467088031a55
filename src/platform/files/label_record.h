#pragma once
// The record of labels written: one CSV line appended per label write, so
// that an archivist can tell which image got which label, and which
// numbers a failed write skipped.
//
//   "time","drive","path","serial","label before","label written","result"
//   "2026-12-24T01:02:03+00:00","A","/srv/floppies/disk004.img","1A2B-3C4D","'-OLD\x1B[2J","00000000004","ok"
//
// The header is the first line of a file the record creates (or finds
// empty); lines end in a line feed. Every field is in double quotes and
// written so that the file is safe to show on a terminal and to open in a
// spreadsheet, because a disk's old label holds bytes nobody checked:
//   - a backslash becomes \\, a byte below 0x20 or from 0x7F up becomes \xNN
//     (upper-case hex), so a line holds printable ASCII only and no field a
//     line end; the code page's own letters (0x80 up) come out as \xNN too;
//   - a double quote is doubled, as CSV has it;
//   - a field whose first byte is = + - @ (which a spreadsheet takes for a
//     formula) or ' gets one more apostrophe in front. With ' included, a
//     reader gets the bytes back exactly: after the CSV reader has undone
//     the quotes, drop one leading apostrophe, then undo \\ and \xNN.
// A label this program writes (11 digits) is never changed by these rules.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_outcome.h"
#include "platform/text.h"

namespace vs {

struct LabelWrite {
  std::time_t when = 0;
  char drive = 'A';
  std::string device;                   // the image or device written
  std::optional<std::uint32_t> serial;  // the volume serial, when the disk has one
  Text labelBefore;                     // as the disk held it; empty when it had none
  Text labelWritten;
  std::string result = "ok";            // "ok", or the failure in words
};

// The first line, line feed included.
std::string recordHeader();
// The line of one label write, line feed included.
std::string recordLine(const LabelWrite& write);
// A volume serial as the record writes it: 1A2B-3C4D.
std::string serialText(std::uint32_t serial);
// One field, quoted and escaped as above.
std::string recordField(std::string_view value);
// Local time with its zone, as 2026-12-24T01:02:03+01:00.
std::string isoTime(std::time_t when);

// Appends the line with one write on an O_APPEND descriptor and flushes it
// before it returns, the header first into a new or empty file (decided
// under a lock, so two programs that find it empty write one header). Never
// through a link, into a file with other names, a FIFO or device, or a
// read-only file (whoever runs the program). A failure is only reported:
// it must never stop the label write it records.
FileOutcome appendRecordLine(const std::string& path, std::string_view line);

// Where the record is kept: VOLSTAMP.CSV in the current folder, unless
// VOLSTAMP_RECORD names another path; nullopt when it is set empty, which
// turns the record off.
inline constexpr const char* kRecordFileName = "VOLSTAMP.CSV";
std::optional<std::string> labelRecordPath();

// The record as a service: the file, or a memory for the flows' tests.
class LabelRecord {
 public:
  virtual ~LabelRecord() = default;
  virtual FileOutcome append(const LabelWrite& write) = 0;
};

class FileLabelRecord : public LabelRecord {
 public:
  explicit FileLabelRecord(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  FileOutcome append(const LabelWrite& write) override { return appendRecordLine(path_, recordLine(write)); }

 private:
  std::string path_;
};

// The record for a batch, which makes its lines durable a group at a
// time: append() keeps the line, flush() appends every line kept with one
// write and one flush (the header first into a new or empty file).
class GroupedLabelRecord : public LabelRecord {
 public:
  explicit GroupedLabelRecord(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  FileOutcome append(const LabelWrite& write) override {
    held_ += recordLine(write);
    return {};
  }
  // Ok at once when no line is kept. A refusal drops the lines kept, as it
  // drops a single one.
  FileOutcome flush() {
    if (held_.empty()) return {};
    const FileOutcome outcome = appendRecordLine(path_, held_);
    held_.clear();
    return outcome;
  }

 private:
  std::string path_;
  std::string held_;
};

class MemoryLabelRecord : public LabelRecord {
 public:
  FileOutcome append(const LabelWrite& write) override {
    if (!refusal.ok()) return refusal;
    writes.push_back(write);
    return {};
  }
  std::vector<LabelWrite> writes;
  FileOutcome refusal;  // what append answers instead of recording, when set
};

}  // namespace vs
