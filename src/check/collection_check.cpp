/*
 * Turns disks already read into a table of findings, and that table into plain lines, CSV lines, a
 * summary and an exit status. checkCollection builds the table: it judges each disk against the
 * record through findingOf, links disks that share a label, then counts. The printing functions
 * only read the finished table and follow sameLabelAs as an index into its rows, so the rows must
 * keep their order once linked.
 */
#include "check/collection_check.h"

#include <algorithm>
#include <unordered_map>

#include "platform/disks/drive_report.h"
#include "platform/commands/label_disk.h"
#include "platform/files/label_record.h"

namespace vs {
namespace {

std::string serialOf(const CheckRow& row) {
  return row.disk.marks && row.disk.marks->serial ? serialText(*row.disk.marks->serial) : std::string();
}

std::string labelOf(const CheckRow& row) { return row.disk.marks ? row.disk.marks->label : std::string(); }

// The order of the tests decides what is reported: an unreadable disk stays Unreadable even with
// the record off, and the serial is dereferenced only once it is known to exist. Besides giving
// the finding, it fills writtenAt and lastWritten in `row`, the texts recordWords prints.
CheckFinding findingOf(const CheckedDisk& disk, const RecordReading& record, CheckRow& row) {
  if (!disk.marks) return CheckFinding::Unreadable;
  if (record.state == RecordReading::State::Off) return CheckFinding::RecordOff;
  if (!record.knows()) return CheckFinding::RecordUnreadable;
  if (!disk.marks->serial) return CheckFinding::NoSerial;
  const std::uint32_t serial = *disk.marks->serial;
  if (const RecordedWrite* written = record.index.writtenOk(serial, disk.marks->label)) {
    row.writtenAt = written->time;
    // Labeled ok once; whether a later write onto the same serial gave
    // another label is a copy's matter (copies share a serial).
    return CheckFinding::LabeledOk;
  }
  if (const RecordedWrite* last = record.index.lastWrittenOk(serial)) {
    row.writtenAt = last->time;
    row.lastWritten = last->labelWritten;
    return CheckFinding::DiffersFromLast;
  }
  return CheckFinding::NotInRecord;
}

}  // namespace

std::string CheckRow::recordWords() const {
  switch (finding) {
    case CheckFinding::LabeledOk: return "labeled ok " + writtenAt;
    case CheckFinding::NotInRecord: return "not in the record";
    case CheckFinding::DiffersFromLast:
      return "label differs from the one written last (" + printable(lastWritten) + ", " + writtenAt + ")";
    case CheckFinding::NoSerial: return "no serial number to find in the record";
    case CheckFinding::RecordOff: return "record off";
    case CheckFinding::RecordUnreadable: return "record unreadable";
    case CheckFinding::Unreadable: return "unreadable: " + labelFailureWords(Failure{disk.failure}, nullptr);
  }
  return {};
}

// NoSerial, NotInRecord and RecordOff pass here as long as the disk has a label no other disk
// shares; of the record's findings, only a disagreement or an unreadable record counts against a
// disk.
bool CheckRow::inOrder() const {
  return hasLabel() && !sameLabelAs && finding != CheckFinding::DiffersFromLast &&
         finding != CheckFinding::RecordUnreadable && finding != CheckFinding::Unreadable;
}

// all_of holds for no rows, so an empty table gives 0.
int CheckTable::status() const {
  return std::all_of(rows.begin(), rows.end(), [](const CheckRow& row) { return row.inOrder(); }) ? 0 : 1;
}

CheckTable checkCollection(std::vector<CheckedDisk> disks, const RecordReading& record) {
  CheckTable table;
  table.rows.reserve(disks.size());
  // The first disk of each label, and the second one for the first's sake.
  std::unordered_map<std::string, std::size_t> firstOf;
  for (CheckedDisk& disk : disks) {
    CheckRow row;
    // findingOf must run before the move below takes the disk's name and label away.
    row.finding = findingOf(disk, record, row);
    row.disk = std::move(disk);
    const std::size_t index = table.rows.size();
    if (row.hasLabel()) {
      // emplace leaves an existing entry alone, so the map keeps the first row of each label. With
      // one label on rows 0, 1 and 2, row 0 points to 1, and rows 1 and 2 both point to 0.
      const auto [first, isNew] = firstOf.emplace(row.disk.marks->label, index);
      if (!isNew) {
        row.sameLabelAs = first->second;
        CheckRow& earlier = table.rows[first->second];
        if (!earlier.sameLabelAs) earlier.sameLabelAs = index;
      }
    }
    table.rows.push_back(std::move(row));
  }
  // Counted in a pass of its own, since a row can gain its sameLabelAs from a disk that comes
  // later.
  for (const CheckRow& row : table.rows) {
    if (row.finding == CheckFinding::Unreadable) ++table.unreadable;
    else if (!row.hasLabel()) ++table.unlabeled;
    if (row.sameLabelAs) ++table.sharing;
    if (row.finding == CheckFinding::LabeledOk) ++table.labeledOk;
    if (row.finding == CheckFinding::NotInRecord) ++table.notInRecord;
    if (row.finding == CheckFinding::DiffersFromLast) ++table.differs;
  }
  return table;
}

std::string checkLine(const CheckTable& table, std::size_t index, std::size_t nameWidth) {
  const CheckRow& row = table.rows[index];
  // Pads but does not cut: a longer text pushes the columns after it to the right. Widths are
  // measured after printable, so `nameWidth` has to be measured on printable names for the columns
  // to line up.
  auto padded = [](std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
  };
  std::string line = padded(printable(row.disk.name), nameWidth) + "  ";
  line += padded(row.hasLabel() ? printable(labelOf(row)) : std::string("(no label)"), 11) + "  ";
  line += padded(row.disk.marks && row.disk.marks->serial ? serialOf(row) : std::string("-"), 9) + "  ";
  line += row.recordWords();
  if (row.sameLabelAs) line += "; same label as " + printable(table.rows[*row.sameLabelAs].disk.name);
  return line + "\n";
}

std::string checkCsvHeader() { return "\"name\",\"label\",\"serial\",\"record\",\"same label as\"\n"; }

// The fields must stay in the order of checkCsvHeader. A missing label, serial or other disk
// becomes an empty field, not the "(no label)" or "-" of the plain line.
std::string checkCsvLine(const CheckTable& table, std::size_t index) {
  const CheckRow& row = table.rows[index];
  const std::string same = row.sameLabelAs ? table.rows[*row.sameLabelAs].disk.name : std::string();
  return recordField(row.disk.name) + "," + recordField(labelOf(row)) + "," + recordField(serialOf(row)) + "," +
         recordField(row.recordWords()) + "," + recordField(same) + "\n";
}

std::string checkSummary(const CheckTable& table, const RecordReading& record) {
  const std::size_t count = table.rows.size();
  std::string line = std::to_string(count) + (count == 1 ? " disk" : " disks") + " checked: ";
  std::vector<std::string> parts;
  // Zero counts are left out. The counts overlap and need not add up to the number of disks: the
  // four disks of the header's example give 2 labeled ok, 1 not in the record, 1 differs and 2
  // share a label.
  const auto add = [&parts](std::size_t n, const std::string& words) {
    if (n > 0) parts.push_back(std::to_string(n) + " " + words);
  };
  add(table.labeledOk, "labeled ok");
  add(table.notInRecord, "not in the record");
  add(table.differs, table.differs == 1 ? "differs from the label written last" : "differ from the label written last");
  add(table.sharing, "share a label with another");
  add(table.unlabeled, table.unlabeled == 1 ? "has no label" : "have no label");
  add(table.unreadable, "unreadable");
  if (parts.empty()) parts.push_back("none");
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i > 0 ? ", " : "") + parts[i];
  if (record.state == RecordReading::State::Off) line += "; the record is off (VOLSTAMP_RECORD is set empty)";
  if (record.state == RecordReading::State::Unreadable)
    line += "; the record " + printable(record.path) + " could not be read: " + record.why.why;
  line += table.status() == 0 ? "; every disk carries a label of its own" : "; not in order";
  return line;
}

}  // namespace vs
