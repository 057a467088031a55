#pragma once
// What the record of labels written remembers: its lines read back (the
// escaping of label_record.h undone) and its ok writes indexed by volume
// serial, so that the program can tell a disk it has labeled already from
// one it has not.
//
// The rule. A disk is already labeled when the record holds an ok line with
// the disk's serial whose label written is the label the disk carries now.
// Any such line counts, not only the last one for that serial: copies of one
// image share a serial but carry different labels, and each copy is a disk
// of its own. A disk without a serial is never already labeled, and with the
// record turned off (VOLSTAMP_RECORD set empty) nothing is.
//
// Where the program chooses the disk (the image a stack drive holds at
// start, the next image of a batch) an already-labeled disk is passed by;
// where the user chooses it (C in the screens, LABEL.COM by hand) it is
// written as asked, and the write says what it went over.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/files/file_outcome.h"
#include "platform/files/label_record.h"
#include "platform/text.h"

namespace vs {

// One line of the record, as written.
struct RecordedWrite {
  std::string time;  // as recorded: 2026-12-24T01:02:03+01:00
  char drive = 'A';
  std::string device;  // the image or device written
  std::optional<std::uint32_t> serial;
  Text labelBefore;
  Text labelWritten;
  std::string result;
  // "ok", or "ok (...)" with a note on what was written over.
  bool ok() const;
};

// One field's bytes from its text between the quotes (doubled quotes
// already undone): one leading apostrophe dropped, \\ and \xNN undone;
// nullopt for an escape the writer never makes.
std::optional<std::string> unescapeRecordField(std::string_view escaped);
// The fields of one line (without its line feed); nullopt unless every
// field is quoted as the writer quotes it.
std::optional<std::vector<std::string>> splitRecordLine(std::string_view line);
// One line of seven fields as a write; nullopt for the header and for a
// line that is not one the writer makes (a serial that is not XXXX-XXXX).
std::optional<RecordedWrite> parseRecordLine(std::string_view line);
// The serial as the record writes it (serialText: 1A2B-3C4D) back.
std::optional<std::uint32_t> parseSerialText(std::string_view text);

// The ok writes of a record by serial, in the order written.
class RecordIndex {
 public:
  // Keeps the write when it is ok and has a serial; others tell nothing.
  void add(RecordedWrite write);
  // When, if ever, `label` was written ok onto a disk of `serial`: the last
  // such line; nullptr when never.
  const RecordedWrite* writtenOk(std::uint32_t serial, const Text& label) const;
  // The label last written ok onto a disk of `serial`; nullptr when none.
  const RecordedWrite* lastWrittenOk(std::uint32_t serial) const;
  // The ok write recorded last; nullptr when none.
  const RecordedWrite* lastOk() const { return writes_.empty() ? nullptr : &writes_.back(); }
  // The ok writes kept.
  std::size_t size() const { return writes_.size(); }

 private:
  // Every ok write in the order written; the last one of each serial, and
  // of each serial and label, found by one hash look-up (copies of one
  // image share a serial by the thousand).
  std::vector<RecordedWrite> writes_;
  std::unordered_map<std::uint32_t, std::size_t> lastBySerial_;
  std::unordered_map<std::string, std::size_t> lastBySerialAndLabel_;
};

// What a disk carries now: its serial and its label (trailing blanks
// removed; empty when it has none), as labelDisk records them as "label
// before".
struct DiskMarks {
  std::optional<std::uint32_t> serial;
  Text label;
};

// The rule above: the ok line that wrote the label the disk carries now
// onto a disk of its serial (the last one); nullptr when the disk is not
// already labeled.
const RecordedWrite* alreadyLabeled(const RecordIndex& record, const DiskMarks& disk);

// The record as read at one moment.
struct RecordReading {
  enum class State {
    Off,         // VOLSTAMP_RECORD is set empty: no memory
    Missing,     // no record yet: nothing labeled
    Read,        // read whole
    Unreadable,  // could not be read: `why` says why; nothing is known
  };
  State state = State::Missing;
  std::string path;  // the record's path; empty when it is off
  FileOutcome why;   // when Unreadable
  RecordIndex index;
  std::size_t lines = 0;          // lines read, the header included
  std::size_t strangeLines = 0;   // lines that are not the writer's, left out
  bool knows() const { return state == State::Missing || state == State::Read; }
};

// Where the program chooses the disk, or the user.
enum class DiskChooser { Program, User };
struct DiskVerdict {
  // The line that labeled the disk already; nullptr when it is not.
  const RecordedWrite* labeled = nullptr;
  // The program passes such a disk by; the user's disk is always written.
  bool passBy = false;
};
DiskVerdict judgeDisk(const RecordReading& record, const DiskMarks& disk, DiskChooser chooser);

// The largest record read; a longer one is Unreadable (move it aside, or
// name another with VOLSTAMP_RECORD).
inline constexpr std::uint64_t kRecordReadLimit = 128ull << 20;

// Reads the record at `path`: never through a link, never blocking on a
// FIFO or device, a regular file only, at most kRecordReadLimit bytes.
RecordReading readRecordFile(const std::string& path);

// The record as a service: the file, or a memory for the flows' tests.
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  virtual RecordReading read() = 0;
};

// The record VOLSTAMP.CSV, or VOLSTAMP_RECORD's path; Off when it is set
// empty.
class FileRecordReader : public RecordReader {
 public:
  // From the environment, as the record is written (labelRecordPath).
  FileRecordReader() : path_(labelRecordPath()) {}
  explicit FileRecordReader(std::optional<std::string> path) : path_(std::move(path)) {}
  RecordReading read() override;

 private:
  std::optional<std::string> path_;
};

// Lines of writes held in memory, read through the same parser the file
// is, so that what a test puts in is what a file would give back.
class MemoryRecordReader : public RecordReader {
 public:
  RecordReading read() override;
  std::vector<LabelWrite> writes;
  bool off = false;
  FileOutcome refusal;  // when set, the record is Unreadable for this reason
};

// What LABEL.COM says when the disk it wrote was labeled already:
// "over 00000000001 (labeled 12:03)", with the date as well when the line
// is not of today (`now`'s local date). At most `width` columns: the label
// is cut first.
std::string overNote(const RecordedWrite& labeled, std::time_t now, std::size_t width = 61);
// The record line's result for such a write, from the result it has:
// "ok (over 00000000001 labeled 2026-12-24T12:03:05+01:00)", and a note
// already there kept in front: "ok (verified from the cache only; over ...)".
std::string overResult(const RecordedWrite& labeled, const std::string& result = "ok");

}  // namespace vs
